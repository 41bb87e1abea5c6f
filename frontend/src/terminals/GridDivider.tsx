// A divider between two rows or two cells of the terminals grid: dragged with the
// pointer or nudged with the arrow keys.
import { useRef, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from "react";
import { NUDGE } from "./gridEdits";

interface Props {
  /** "vertical" stands between cells side by side, "horizontal" between rows. */
  orientation: "vertical" | "horizontal";
  label: string;
  /** The first side's share of the pair, for assistive technology. */
  share: number;
  /** The grid's width (vertical) or height (horizontal) in pixels. */
  extent(): number;
  onDragStart(): void;
  /** Moved by `share` of the total weight since the drag started; `done` at its end. */
  onDrag(share: number, done: boolean): void;
  onNudge(share: number): void;
}

const NUDGE_KEYS: Record<string, number> = { ArrowLeft: -NUDGE, ArrowUp: -NUDGE, ArrowRight: NUDGE, ArrowDown: NUDGE };

export function GridDivider({ orientation, label, share, extent, onDragStart, onDrag, onNudge }: Props) {
  const drag = useRef<{ from: number; extent: number } | null>(null);
  const along = (event: ReactPointerEvent) => (orientation === "vertical" ? event.clientX : event.clientY);
  const moved = (event: ReactPointerEvent) => {
    const start = drag.current!;
    return start.extent > 0 ? (along(event) - start.from) / start.extent : 0;
  };
  return (
    <div
      className={`terminals-divider terminals-divider--${orientation}`}
      role="separator"
      aria-orientation={orientation}
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(share * 100)}
      tabIndex={0}
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.currentTarget.setPointerCapture(event.pointerId);
        drag.current = { from: along(event), extent: extent() };
        onDragStart();
      }}
      onPointerMove={(event) => {
        if (drag.current) onDrag(moved(event), false);
      }}
      onPointerUp={(event) => {
        if (!drag.current) return;
        onDrag(moved(event), true);
        drag.current = null;
      }}
      onPointerCancel={() => {
        drag.current = null;
      }}
      onKeyDown={(event: KeyboardEvent) => {
        const step = NUDGE_KEYS[event.key];
        if (step === undefined) return;
        event.preventDefault();
        onNudge(step);
      }}
    />
  );
}
