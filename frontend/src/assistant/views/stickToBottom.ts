// A scrolling list that follows its newest content while the reader is at the
// bottom, and stays where the reader put it once they scroll up.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

const USER_SCROLL_MS = 150;

/**
 * `keepDistance`: a list the reader scrolled up in keeps its distance from the
 * bottom as content grows, so that what they read stays put above a growing end.
 */
export function useStickToBottom(
  scroller: RefObject<HTMLElement>,
  content: RefObject<HTMLElement>,
  threshold: number,
  changes: unknown[],
  keepDistance = false,
) {
  const sticking = useRef(true);
  const userScrollUntil = useRef(0);
  const distanceFromBottom = useRef(0);
  const toBottom = () => {
    const element = scroller.current;
    if (!element) return;
    if (sticking.current) element.scrollTop = element.scrollHeight;
    else if (keepDistance) element.scrollTop = element.scrollHeight - element.clientHeight - distanceFromBottom.current;
  };

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    // Layout may still settle after the first frame: scroll on two in a row.
    let second = 0;
    const first = requestAnimationFrame(() => {
      toBottom();
      second = requestAnimationFrame(toBottom);
    });
    const userScrolls = () => (userScrollUntil.current = Date.now() + USER_SCROLL_MS);
    const onWheel = (event: WheelEvent) => {
      if (event.deltaY < 0) userScrolls();
    };
    const onScroll = () => {
      const distance = element.scrollHeight - element.scrollTop - element.clientHeight;
      distanceFromBottom.current = distance;
      if (distance <= threshold) sticking.current = true;
      else if (Date.now() < userScrollUntil.current) sticking.current = false;
    };
    element.addEventListener("wheel", onWheel, { passive: true });
    element.addEventListener("pointerdown", userScrolls);
    element.addEventListener("touchmove", userScrolls, { passive: true });
    element.addEventListener("scroll", onScroll, { passive: true });
    const resizes = typeof ResizeObserver !== "undefined" && content.current ? new ResizeObserver(toBottom) : null;
    if (resizes && content.current) resizes.observe(content.current);
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
      element.removeEventListener("wheel", onWheel);
      element.removeEventListener("pointerdown", userScrolls);
      element.removeEventListener("touchmove", userScrolls);
      element.removeEventListener("scroll", onScroll);
      resizes?.disconnect();
    };
  }, []);

  useLayoutEffect(toBottom, changes);
}
