// Dictated text lands in whichever window owns the focused field.
import { currentWindowLabel, invoke, listen, logFailure } from "../bridge/commands";

interface InsertRequest {
  turn: unknown;
  text: string;
  window: string | null;
}

const TEXT_INPUT_TYPES = new Set(["text", "search", "url", "email", "tel", ""]);

export function isEditableTarget(element: Element | null): element is HTMLElement {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable) return true;
  if (element instanceof HTMLTextAreaElement) return !element.disabled && !element.readOnly;
  if (element instanceof HTMLInputElement) {
    return TEXT_INPUT_TYPES.has((element.getAttribute("type") ?? "").toLowerCase()) && !element.disabled && !element.readOnly;
  }
  return false;
}

/** Inserts text at the caret, by the editing command or, when that is refused, by rebuilding the value. */
export function insertText(element: HTMLElement, text: string): boolean {
  element.focus();
  let done = false;
  try {
    done = document.execCommand("insertText", false, text);
  } catch {
    done = false;
  }
  if (done) return true;
  if (!(element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement)) return false;
  const start = element.selectionStart ?? element.value.length;
  const end = element.selectionEnd ?? start;
  const value = element.value.slice(0, start) + text + element.value.slice(end);
  const prototype = element instanceof HTMLInputElement ? HTMLInputElement.prototype : HTMLTextAreaElement.prototype;
  // The native setter keeps React's own value tracking in step.
  Object.getOwnPropertyDescriptor(prototype, "value")?.set?.call(element, value);
  element.setSelectionRange(start + text.length, start + text.length);
  element.dispatchEvent(new Event("input", { bubbles: true }));
  return true;
}

export type TerminalPaster = (paneId: string, text: string) => Promise<boolean>;

/** Terminal panes register how to paste into their session when their module loads. */
let pasteIntoTerminal: TerminalPaster | null = null;
export function registerTerminalPaster(paster: TerminalPaster): void {
  pasteIntoTerminal = paster;
}

async function insertIntoFocused(text: string): Promise<boolean> {
  const focused = document.activeElement;
  const terminal = focused instanceof Element ? focused.closest("[data-terminal-pane]") : null;
  if (terminal) {
    const paneId = terminal.getAttribute("data-terminal-pane") ?? "";
    return pasteIntoTerminal ? pasteIntoTerminal(paneId, text) : false;
  }
  return isEditableTarget(focused) ? insertText(focused, text) : false;
}

export function isForThisWindow(target: string | null | undefined, label: string | null): boolean {
  return target === null || target === undefined || target === label;
}

export function startDictationInsertListener(): void {
  listen("zintra://dictation-insert", async (request: InsertRequest | null) => {
    if (!request || !isForThisWindow(request.window, currentWindowLabel())) return;
    let inserted = false;
    try {
      inserted = await insertIntoFocused(String(request.text ?? ""));
    } catch (error) {
      console.warn("[zintra] dictation insert failed:", error);
    }
    logFailure(invoke("dictation_insert_done", { turn: request.turn, inserted }), "dictation insert answer");
  }).catch((error) => console.warn("[zintra] listen dictation insert failed:", error));
}
