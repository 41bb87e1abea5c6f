import { useCallback, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { createCell, numberInRange } from "../storage/cell";

export interface ResizableWidthOptions {
  storageKey: string;
  min: number;
  max: number;
  defaultWidth: number;
  /** "right": dragging right widens (a left-hand panel); "left": dragging left widens. */
  direction?: "left" | "right";
}

/** A width kept in a storage cell, changed by dragging a handle and stored on release. */
export function useResizableWidth({ storageKey, min, max, defaultWidth, direction = "right" }: ResizableWidthOptions) {
  const cell = useMemo(
    () => createCell<number>({ key: storageKey, defaultValue: defaultWidth, parse: numberInRange(min, max) }),
    [storageKey, min, max, defaultWidth],
  );
  const [width, setWidth] = useState(() => cell.read());
  const latest = useRef(width);
  latest.current = width;

  const startDrag = useCallback(
    (event: ReactMouseEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      const startX = event.clientX;
      const startWidth = latest.current;
      const onMove = (e: MouseEvent) => {
        const delta = (e.clientX - startX) * (direction === "right" ? 1 : -1);
        setWidth(Math.min(max, Math.max(min, startWidth + delta)));
      };
      const onUp = () => {
        window.removeEventListener("mousemove", onMove);
        window.removeEventListener("mouseup", onUp);
        document.body.classList.remove("is-resizing");
        cell.write(latest.current);
      };
      document.body.classList.add("is-resizing");
      window.addEventListener("mousemove", onMove);
      window.addEventListener("mouseup", onUp);
    },
    [cell, direction, min, max],
  );

  const reset = useCallback(() => {
    setWidth(defaultWidth);
    cell.write(defaultWidth);
  }, [cell, defaultWidth]);

  return { width, startDrag, reset };
}
