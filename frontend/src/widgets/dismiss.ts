import { useEffect, useRef, type RefObject } from "react";
import { useEscape } from "./escape";

export interface DismissOptions {
  outside?: boolean;
  escape?: boolean;
  event?: "mousedown" | "pointerdown" | "click";
  ignoreSelector?: string;
  dismissOnScroll?: boolean;
}

/** Closes on Escape and on a press outside the given elements. */
export function useDismiss(refs: RefObject<HTMLElement | null>[], open: boolean, close: () => void, options: DismissOptions = {}): void {
  const { outside = true, escape = true, event = "mousedown", ignoreSelector, dismissOnScroll = false } = options;
  const latest = useRef(close);
  latest.current = close;
  useEscape(open && escape, close);
  useEffect(() => {
    if (!open) return;
    const onPress = (e: Event) => {
      const target = e.target as Node | null;
      if (!target) return;
      if (refs.some((ref) => ref.current?.contains(target))) return;
      if (ignoreSelector && target instanceof Element && target.closest(ignoreSelector)) return;
      latest.current();
    };
    const onScroll = () => latest.current();
    if (outside) document.addEventListener(event, onPress);
    if (dismissOnScroll) {
      window.addEventListener("scroll", onScroll, true);
      window.addEventListener("resize", onScroll);
    }
    return () => {
      document.removeEventListener(event, onPress);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onScroll);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, outside, event, ignoreSelector, dismissOnScroll]);
}
