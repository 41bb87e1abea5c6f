// Keyboard reach for everything that is not a text field. Tab only walks the
// text fields of a dialog or page, so every other control is reached the way
// desktop programs do it:
// - F6 / Shift+F6 move between the regions of the window or dialog (elements
//   marked `data-region`), landing on the region's current item; where the
//   dialog or page has no text field for Tab to walk, Tab does the same;
// - arrow keys, Home and End move within a group (`data-arrows` = "vertical",
//   "horizontal" or "both"); a group nested in another is one stop of the outer
//   group, entered at its current item, and left again past its edge;
// - Enter and Space press focused items that are not buttons (tabs, options);
// - the menu key or Shift+F10 opens the focused element's context menu.
// Widgets that handle a key themselves cancel it, and then nothing here runs.
import { focusScope, nextFocusTarget } from "./keyboard";

type Axis = "vertical" | "horizontal" | "both";

const STOPS =
  'button, a[href], select, input:not([type="hidden"]), textarea, [role="tab"], [role="option"], [role="menuitem"], [role="radio"], [role="button"], [tabindex="0"], [data-arrow-stop]';

/** Arrow groups: those marked, and every region, whose controls the arrows walk in both directions unless it says otherwise. */
const GROUPS = "[data-arrows], [data-region]";

/** The element that stands for a group or region when focus enters it. */
const CURRENT =
  '[aria-selected="true"], [aria-checked="true"], [aria-current="page"], [aria-current="true"], .is-active, .is-shown, .is-selected';

function usable(element: Element): element is HTMLElement {
  if (!(element instanceof HTMLElement)) return false;
  if (element.matches(":disabled, [data-arrows-skip]") || element.closest('[aria-hidden="true"]')) return false;
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
}

const groupOf = (element: Element | null): HTMLElement | null => element?.parentElement?.closest<HTMLElement>(GROUPS) ?? null;
const isGroup = (element: Element) => element.matches(GROUPS);

/** The stops of a group in document order: its own items, and each nested group once. */
function unitsOf(group: HTMLElement): HTMLElement[] {
  const units: HTMLElement[] = [];
  for (const element of group.querySelectorAll<HTMLElement>(`${STOPS}, ${GROUPS}`)) {
    const owner = groupOf(element);
    if (owner !== group) continue;
    if (isGroup(element)) {
      if (entryOf(element)) units.push(element);
    } else if (usable(element)) {
      units.push(element);
    }
  }
  return units;
}

/** Where focus lands in a group or region: its current item, else its first (its last when entered from below). */
export function entryOf(container: HTMLElement, fromEnd = false): HTMLElement | null {
  // A region may be a single control.
  const stops = [...(container.matches(STOPS) ? [container] : []), ...container.querySelectorAll(STOPS)].filter(usable);
  return stops.find((stop) => stop.matches(CURRENT)) ?? (fromEnd ? stops[stops.length - 1] : stops[0]) ?? null;
}

function focusUnit(unit: HTMLElement, fromEnd = false): void {
  const target = isGroup(unit) ? entryOf(unit, fromEnd) : unit;
  target?.focus();
}

const AXIS_OF_KEY: Record<string, "vertical" | "horizontal"> = {
  ArrowUp: "vertical",
  ArrowDown: "vertical",
  ArrowLeft: "horizontal",
  ArrowRight: "horizontal",
};

function fitsAxis(group: HTMLElement, axis: "vertical" | "horizontal" | null): boolean {
  const own = (group.dataset.arrows || "both") as Axis;
  return axis === null || own === "both" || own === axis;
}

/** Keys that the focused element needs for itself. */
function keepsKey(element: Element, key: string): boolean {
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  if (element instanceof HTMLElement && element.isContentEditable) return true;
  if (element instanceof HTMLInputElement) return key !== "ArrowUp" && key !== "ArrowDown";
  return false;
}

/** The nearest group around `unit` (a stop or a nested group) that takes keys of `axis`. */
function groupTaking(unit: Element, axis: "vertical" | "horizontal" | null): { group: HTMLElement; unit: Element } | null {
  let group = groupOf(unit);
  while (group && !fitsAxis(group, axis)) {
    unit = group;
    group = groupOf(group);
  }
  return group ? { group, unit } : null;
}

/**
 * Moves focus within the nearest group that takes this key; true when it did.
 * An outermost group wraps at its ends. A nested one is left at its edge for the
 * next stop of the group around it, so that no inner grid keeps the arrows to itself.
 */
export function moveWithinGroup(focused: Element, key: string): boolean {
  const axis = AXIS_OF_KEY[key] ?? null;
  if (axis === null && key !== "Home" && key !== "End") return false;
  if (keepsKey(focused, key)) return false;
  let found = groupTaking(focused, axis);
  if (!found) return false;
  const step = key === "ArrowUp" || key === "ArrowLeft" ? -1 : 1;
  while (found) {
    const { group, unit } = found;
    const units = unitsOf(group);
    if (units.length === 0) return false;
    // A stop may sit inside another (a button on a card): its own place counts before its container's.
    const own = units.indexOf(unit as HTMLElement);
    const index = own >= 0 ? own : units.findIndex((candidate) => candidate.contains(unit));
    if (key === "Home" || key === "End") {
      focusUnit(units[key === "Home" ? 0 : units.length - 1]);
      return true;
    }
    const next = index < 0 ? 0 : index + step;
    if (next >= 0 && next < units.length) {
      focusUnit(units[next], step < 0);
      return true;
    }
    const outer = groupTaking(group, axis);
    if (!outer) {
      // Only a group inside none wraps, and only onto another of its stops; a nested one whose
      // outer groups take other keys keeps its edge.
      if (!groupOf(group) && units.length > 1) focusUnit(units[(next + units.length) % units.length]);
      return true;
    }
    found = outer;
  }
  return true;
}

/** Moves focus to the next (or previous) region of the focused element's window or dialog. */
export function moveToRegion(focused: Element | null, backwards: boolean): boolean {
  const scope = focusScope(focused);
  const regions = [...scope.querySelectorAll<HTMLElement>("[data-region]")].filter((region) => entryOf(region) !== null);
  if (regions.length === 0) return false;
  // Regions nest (a page's inside the workspace's): the focus belongs to the innermost one, the last in document order.
  let current = -1;
  regions.forEach((region, index) => {
    if (focused && region.contains(focused)) current = index;
  });
  const step = backwards ? -1 : 1;
  const next = current < 0 ? (backwards ? regions.length - 1 : 0) : (current + step + regions.length) % regions.length;
  entryOf(regions[next])?.focus();
  return true;
}

/** Opens the focused element's context menu as a right click on it would. */
function openContextMenu(element: HTMLElement): void {
  const box = element.getBoundingClientRect();
  element.dispatchEvent(
    new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: box.left + 8, clientY: box.bottom - 4, button: 2 }),
  );
}

const PRESSABLE = '[role="tab"], [role="option"], [role="menuitem"], [role="radio"], [data-arrow-stop]';

export function handleNavigationKey(event: KeyboardEvent): void {
  if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  const focused = document.activeElement;
  const fromElement = focused === document.body ? null : focused;
  const regionKey = event.key === "F6" || (event.key === "Tab" && nextFocusTarget(fromElement, event.shiftKey) === null);
  if (regionKey) {
    if (moveToRegion(fromElement, event.shiftKey)) event.preventDefault();
    return;
  }
  if (!(focused instanceof HTMLElement) || focused === document.body) return;
  if (event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey)) {
    event.preventDefault();
    openContextMenu(focused);
    return;
  }
  if (event.shiftKey) return;
  if ((event.key === "Enter" || event.key === " ") && !(focused instanceof HTMLButtonElement) && focused.matches(PRESSABLE)) {
    event.preventDefault();
    focused.click();
    return;
  }
  if (moveWithinGroup(focused, event.key)) event.preventDefault();
}

export function installKeyboardNavigation(): () => void {
  document.addEventListener("keydown", handleNavigationKey);
  return () => document.removeEventListener("keydown", handleNavigationKey);
}
