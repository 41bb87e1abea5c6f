import { useCallback, useLayoutEffect, useState, type CSSProperties, type RefObject } from "react";

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type SizeRule = "fixed" | "atLeast" | "trigger";

/** What a popover is placed against: an element, or a box of the window that no element holds (a spot in a text). */
export type PopoverAnchor = RefObject<HTMLElement | null> | Rect;

const isElementAnchor = (anchor: PopoverAnchor): anchor is RefObject<HTMLElement | null> => "current" in anchor;

export interface Placement {
  left: number;
  top: number;
  width: number;
  flipped: boolean;
}

const GAP = 4;
const MARGIN = 8;

/** Places a popover under its trigger, above it when there is no room, kept 8 pixels inside the window. */
export function placePopover(
  trigger: Rect,
  popover: { width: number; height: number } | null,
  windowSize: { width: number; height: number },
  align: "left" | "right",
  rule: SizeRule,
  givenWidth: number,
  fallbackHeight = 260,
): Placement {
  const width =
    rule === "fixed"
      ? givenWidth
      : rule === "atLeast"
        ? Math.max(trigger.width, givenWidth)
        : Math.max(trigger.width, popover?.width ?? givenWidth);
  const height = popover?.height ?? fallbackHeight;
  const roomBelow = windowSize.height - (trigger.top + trigger.height);
  const flipped = roomBelow < height + GAP + MARGIN;
  const top = flipped ? trigger.top - GAP - height : trigger.top + trigger.height + GAP;
  const rawLeft = align === "left" ? trigger.left : trigger.left + trigger.width - width;
  const left = Math.min(Math.max(rawLeft, MARGIN), Math.max(MARGIN, windowSize.width - MARGIN - width));
  return { left, top: Math.max(MARGIN, top), width, flipped };
}

/** A fixed-position style for a popover, measured one frame after it first renders. */
export function usePopoverPosition(
  open: boolean,
  anchor: PopoverAnchor,
  popoverRef: RefObject<HTMLElement | null>,
  options: { align?: "left" | "right"; rule?: SizeRule; width: number },
): CSSProperties {
  const [style, setStyle] = useState<CSSProperties>({ position: "fixed", visibility: "hidden" });
  const { align = "left", rule = "fixed", width } = options;
  const compute = useCallback(
    (measured: boolean) => {
      const trigger = isElementAnchor(anchor) ? anchor.current?.getBoundingClientRect() : anchor;
      if (!trigger) return;
      const pop = measured ? popoverRef.current?.getBoundingClientRect() : null;
      const place = placePopover(
        trigger,
        pop ? { width: pop.width, height: pop.height } : null,
        { width: window.innerWidth, height: window.innerHeight },
        align,
        rule,
        width,
      );
      setStyle({
        position: "fixed",
        left: place.left,
        top: place.top,
        ...(rule === "fixed" ? { width: place.width } : { minWidth: place.width }),
        visibility: measured ? "visible" : "hidden",
      });
    },
    [align, rule, width, anchor, popoverRef],
  );
  useLayoutEffect(() => {
    if (!open) return;
    compute(false);
    const frame = requestAnimationFrame(() => compute(true));
    const again = () => compute(true);
    window.addEventListener("resize", again);
    window.addEventListener("scroll", again, true);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("resize", again);
      window.removeEventListener("scroll", again, true);
    };
  }, [open, compute]);
  return style;
}
