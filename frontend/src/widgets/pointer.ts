import type { MouseEvent as ReactMouseEvent } from "react";

/** Handlers that turn a middle click into an action without the browser's auto-scroll. */
export function middleClick(action: () => void) {
  return {
    onMouseDown: (event: ReactMouseEvent) => {
      if (event.button === 1) event.preventDefault();
    },
    onAuxClick: (event: ReactMouseEvent) => {
      if (event.button !== 1) return;
      event.preventDefault();
      action();
    },
  };
}
