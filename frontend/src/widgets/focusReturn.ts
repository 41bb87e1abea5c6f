// Overlays take the focus when they open and give it back when they close, so
// that a keyboard user continues where they were.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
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
      if (back?.isConnected && lost) back.focus();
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

/** The first region of the shown page (the element marked `data-focus-home`), else of the window. */
function focusHome(): void {
  const home = document.querySelector<HTMLElement>("[data-focus-home]");
  const region = home && [...home.querySelectorAll<HTMLElement>("[data-region]")].find((candidate) => entryOf(candidate) !== null);
  const entry = region ? entryOf(region) : null;
  if (entry) entry.focus();
  else moveToRegion(null, false);
}

/**
 * When the focused element leaves the document (a tour ends, a hint is dismissed)
 * and nothing took the focus back, the page's first region gets it instead of the
 * body, so the keyboard never has to start again from nowhere.
 */
export function installFocusRescue(): () => void {
  let last: Element | null = null;
  const remember = (event: FocusEvent) => {
    last = event.target instanceof Element ? event.target : null;
  };
  let frame = 0;
  const check = () => {
    frame = 0;
    if (document.activeElement !== document.body || !last || last.isConnected) return;
    last = null;
    focusHome();
  };
  // Checked a frame later, once the overlay's own focus return has had its turn.
  const observer = new MutationObserver(() => {
    if (!frame && last && !last.isConnected) frame = requestAnimationFrame(check);
  });
  document.addEventListener("focusin", remember);
  observer.observe(document.body, { childList: true, subtree: true });
  return () => {
    document.removeEventListener("focusin", remember);
    observer.disconnect();
    cancelAnimationFrame(frame);
  };
}
