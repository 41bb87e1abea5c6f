// Document-wide keys: the web view's own function-key actions are switched
// off inside the shell, and Tab cycles through the text fields of the
// current dialog (or page) only.
import { isNativeShell } from "../bridge/commands";

const NON_TEXT_INPUTS = new Set(["hidden", "checkbox", "radio", "button", "submit", "reset", "file", "range", "color"]);

function isCandidate(element: Element): element is HTMLElement {
  if (!(element instanceof HTMLElement)) return false;
  if (element.getAttribute("tabindex") === "-1" || element.getAttribute("aria-hidden") === "true") return false;
  if (element instanceof HTMLInputElement) {
    if (NON_TEXT_INPUTS.has(element.type) || element.disabled || element.readOnly) return false;
  } else if (element instanceof HTMLTextAreaElement) {
    if (element.disabled || element.readOnly) return false;
  } else {
    const editable = element.getAttribute("contenteditable");
    if (editable !== "" && editable !== "true") return false;
  }
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
}

const CANDIDATES = "input, textarea, [contenteditable]";

export function focusScope(focused: Element | null): ParentNode {
  const own = focused?.closest('[role="dialog"]');
  if (own) return own;
  const dialogs = document.querySelectorAll('[role="dialog"]');
  return dialogs.length > 0 ? dialogs[dialogs.length - 1] : document;
}

export function nextFocusTarget(focused: Element | null, backwards: boolean): HTMLElement | null {
  const candidates = [...focusScope(focused).querySelectorAll(CANDIDATES)].filter(isCandidate);
  if (candidates.length === 0) return null;
  const index = focused ? candidates.indexOf(focused as HTMLElement) : -1;
  if (index < 0) return backwards ? candidates[candidates.length - 1] : candidates[0];
  const next = (index + (backwards ? -1 : 1) + candidates.length) % candidates.length;
  return candidates[next];
}

export function installKeyboardHandler(): void {
  document.addEventListener("keydown", (event) => {
    if (event.defaultPrevented) return;
    if (/^F([1-9]|1[0-2])$/.test(event.key) && isNativeShell()) {
      event.preventDefault();
      return;
    }
    if (event.key !== "Tab" || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    const target = nextFocusTarget(document.activeElement, event.shiftKey);
    if (!target) return;
    target.focus();
    if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) target.select();
  });
}
