// Overlays take the focus when they open and give it back when they close, so
// that a keyboard user continues where they were.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { focusScope } from "./keyboard";
import { entryOf, moveToRegion } from "./keyboardNavigation";

/** Focus to restore later: the element focused now, unless that is the page body. */
function focusedNow(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

/**
 * While `open`, keeps the element that had the focus before; moves the focus
 * into `container` unless something inside already took it (autoFocus); when
 * closed or unmounted, focuses the earlier element again if it is still there.
 */
export function useFocusReturn(container: RefObject<HTMLElement | null>, open = true): void {
  const previous = useRef<HTMLElement | null>(null);
  const wasOpen = useRef(false);
  // Read while rendering: by the time effects run, a child may have taken the focus with autoFocus.
  if (open && !wasOpen.current) previous.current = focusedNow();
  wasOpen.current = open;
  useLayoutEffect(() => {
    if (!open) return;
    return () => {
      const back = previous.current;
      previous.current = null;
      // Only when the focus is lost with the overlay, or still inside it.
      const active = document.activeElement;
      const lost = !active || active === document.body || !active.isConnected || container.current?.contains(active);
      if (!lost) return;
      if (back?.isConnected) back.focus();
      else focusHomeIfLost();
    };
  }, [open, container]);
  useEffect(() => {
    if (!open) return;
    // A popover is placed (and shown) a frame after it mounts; until then it has nothing to focus.
    let frame = 0;
    let tries = 0;
    const take = () => {
      const element = container.current;
      if (!element || element.contains(document.activeElement)) return;
      const entry = entryOf(element);
      if (entry) entry.focus();
      else if (++tries < 4) frame = requestAnimationFrame(take);
      else element.focus();
    };
    take();
    return () => cancelAnimationFrame(frame);
  }, [open, container]);
}

/** The entry of the open dialog's first region, else of the shown page's (the element marked `data-focus-home`). */
function homeEntry(): HTMLElement | null {
  const scope = focusScope(null);
  const home = scope instanceof HTMLElement ? scope : document.querySelector<HTMLElement>("[data-focus-home]");
  if (!home) return null;
  const region = [...home.querySelectorAll<HTMLElement>("[data-region]")].find((candidate) => entryOf(candidate) !== null);
  return region ? entryOf(region) : scope instanceof HTMLElement ? entryOf(scope) : null;
}

/** Frames to wait for a page that is still loading to show its first region. */
const HOME_TRIES = 30;

/**
 * Once the overlay or hint that had the focus has gone, and nothing took the focus
 * back, the page's first region gets it instead of the body, so that the keyboard
 * never has to start again from nowhere. A page the overlay opened may still be
 * loading: its region is waited for a moment before the window's first one is taken.
 */
export function focusHomeIfLost(): void {
  let tries = 0;
  const attempt = () => {
    if (document.activeElement && document.activeElement !== document.body) return;
    const entry = homeEntry();
    if (entry) entry.focus();
    else if (++tries < HOME_TRIES) requestAnimationFrame(attempt);
    else moveToRegion(null, false);
  };
  requestAnimationFrame(attempt);
}
