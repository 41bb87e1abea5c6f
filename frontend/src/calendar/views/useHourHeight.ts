// The calendar's zoom: pixels per hour, remembered on this machine. Zooming
// keeps the point under the pointer (or the middle of the view) where it is.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type RefObject } from "react";
import { createCell, numberInRange } from "../../storage/cell";

export const MIN_HOUR_HEIGHT = 36;
export const MAX_HOUR_HEIGHT = 160;
export const DEFAULT_HOUR_HEIGHT = 46;
const WHEEL_RATE = 0.0015;

const cell = createCell<number>({
  key: "zintra.calendar.hourHeight",
  defaultValue: DEFAULT_HOUR_HEIGHT,
  parse: numberInRange(MIN_HOUR_HEIGHT, MAX_HOUR_HEIGHT),
});

export const clampHourHeight = (value: number) => Math.min(MAX_HOUR_HEIGHT, Math.max(MIN_HOUR_HEIGHT, Math.round(value)));

/** The new height for a wheel step with Ctrl held. */
export const zoomedHeight = (current: number, wheelDelta: number) => clampHourHeight(current * Math.exp(-wheelDelta * WHEEL_RATE));

const SLIDER_KEYS: Record<string, (current: number) => number> = {
  ArrowDown: (current) => current + 4,
  ArrowUp: (current) => current - 4,
  PageDown: (current) => current + 12,
  PageUp: (current) => current - 12,
  Home: () => MIN_HOUR_HEIGHT,
  End: () => MAX_HOUR_HEIGHT,
};

export function useHourHeight(scroller: RefObject<HTMLDivElement | null>) {
  const [hourHeight, setHeight] = useState(() => clampHourHeight(cell.read()));
  const [dragging, setDragging] = useState(false);
  const heightRef = useRef(hourHeight);
  heightRef.current = hourHeight;

  /** Sets the height, keeping the content at the given screen y (or the view's middle) in place. */
  const setHourHeight = useCallback(
    (value: number, pointerY?: number, store = true) => {
      const next = clampHourHeight(value);
      const element = scroller.current;
      const previous = heightRef.current;
      if (element && next !== previous) {
        const rect = element.getBoundingClientRect();
        const anchor = pointerY === undefined ? element.clientHeight / 2 : pointerY - rect.top;
        const contentY = element.scrollTop + anchor;
        requestAnimationFrame(() => {
          element.scrollTop = (contentY * next) / previous - anchor;
        });
      }
      heightRef.current = next;
      setHeight(next);
      if (store) cell.write(next);
    },
    [scroller],
  );

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      setHourHeight(zoomedHeight(heightRef.current, event.deltaY), event.clientY);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, [scroller, setHourHeight]);

  const startHourHeightDrag = useCallback(
    (event: PointerEvent<HTMLElement>) => {
      if (event.button !== 0) return;
      const startY = event.clientY;
      const startHeight = heightRef.current;
      setDragging(true);
      const move = (moved: globalThis.PointerEvent) => setHourHeight(startHeight + (moved.clientY - startY), undefined, false);
      const up = () => {
        setDragging(false);
        cell.write(heightRef.current);
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
    },
    [setHourHeight],
  );

  const onSliderKey = useCallback(
    (event: KeyboardEvent<HTMLElement>) => {
      const step = SLIDER_KEYS[event.key];
      if (!step) return;
      event.preventDefault();
      event.stopPropagation();
      setHourHeight(step(heightRef.current));
    },
    [setHourHeight],
  );

  return {
    hourHeight,
    dragging,
    minHourHeight: MIN_HOUR_HEIGHT,
    maxHourHeight: MAX_HOUR_HEIGHT,
    nudgeHeight: (delta: number) => setHourHeight(heightRef.current + delta),
    resetHeight: (pointerY?: number) => setHourHeight(DEFAULT_HOUR_HEIGHT, pointerY),
    setHourHeight,
    startHourHeightDrag,
    onSliderKey,
  };
}
