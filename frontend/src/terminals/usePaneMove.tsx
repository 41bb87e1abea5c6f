// Moving a pane by its header: a press becomes a drag after 6 pixels, a ghost with the
// pane's title follows the pointer, the pane under it lights the zone it would take,
// Escape cancels and release moves the pane there.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { t } from "../appearance/i18n";
import { paneZone, zoneBox, type Box } from "../layout/dragTargets";
import type { Zone } from "../layout/model";
import { allowedSplits } from "./gridEdits";
import type { GridLayout } from "./gridLayout";

const THRESHOLD = 6;

const ZONE_LABEL: Record<Zone, string> = {
  center: "common:paneframe.moveHere",
  left: "common:paneframe.splitLeft",
  right: "common:paneframe.splitRight",
  top: "common:paneframe.stackAbove",
  bottom: "common:paneframe.stackBelow",
};

interface Target {
  paneId: string;
  zone: Zone;
  box: Box;
}

interface Active {
  title: string;
  x: number;
  y: number;
  target: Target | null;
}

const boxOf = (element: Element): Box => {
  const rect = element.getBoundingClientRect();
  return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
};

function targetAt(grid: HTMLElement, layout: GridLayout, paneId: string, x: number, y: number): Target | null {
  for (const element of grid.querySelectorAll<HTMLElement>("[data-terminal-pane]")) {
    const targetId = element.dataset.terminalPane!;
    const box = boxOf(element);
    if (targetId === paneId || box.width === 0 || box.height === 0) continue;
    if (x < box.left || x >= box.left + box.width || y < box.top || y >= box.top + box.height) continue;
    const allowed = allowedSplits(layout, paneId, targetId, boxOf(grid));
    return { paneId: targetId, box, zone: paneZone(box, x, y, allowed.horizontal, allowed.vertical) };
  }
  return null;
}

/** The click that ends a drag must not also press what lies beneath. */
function swallowNextClick() {
  const swallow = (event: MouseEvent) => {
    event.stopPropagation();
    event.preventDefault();
  };
  window.addEventListener("click", swallow, { capture: true, once: true });
  setTimeout(() => window.removeEventListener("click", swallow, true), 0);
}

function Feedback({ active }: { active: Active }) {
  const zone = active.target && zoneBox(active.target.box, active.target.zone);
  return createPortal(
    <>
      {zone && active.target && (
        <div className="drop-zone" style={{ left: zone.left, top: zone.top, width: zone.width, height: zone.height }}>
          <span className="drop-zone__label">{t(ZONE_LABEL[active.target.zone])}</span>
        </div>
      )}
      <div className="drag-ghost" data-testid="terminal-drag-ghost" style={{ left: active.x + 12, top: active.y - 14 }}>
        <span>{active.title}</span>
      </div>
    </>,
    document.body,
  );
}

export function usePaneMove(
  gridRef: RefObject<HTMLElement>,
  layout: GridLayout,
  onMove: (paneId: string, targetId: string, zone: Zone) => void,
): { startMove(event: ReactMouseEvent, paneId: string, title: string): void; feedback: ReactNode } {
  const latest = useRef({ layout, onMove });
  latest.current = { layout, onMove };
  const [active, setActive] = useState<Active | null>(null);
  const stopCurrent = useRef<(() => void) | null>(null);
  useEffect(() => () => stopCurrent.current?.(), []);

  const startMove = (event: ReactMouseEvent, paneId: string, title: string) => {
    if (event.button !== 0) return;
    stopCurrent.current?.();
    const startX = event.clientX;
    const startY = event.clientY;
    let current: Active | null = null;
    const onMouseMove = (e: MouseEvent) => {
      if (!current && Math.abs(e.clientX - startX) < THRESHOLD && Math.abs(e.clientY - startY) < THRESHOLD) return;
      if (!current) document.body.classList.add("is-dragging");
      const grid = gridRef.current;
      const target = grid ? targetAt(grid, latest.current.layout, paneId, e.clientX, e.clientY) : null;
      current = { title, x: e.clientX, y: e.clientY, target };
      setActive(current);
    };
    const stop = () => {
      window.removeEventListener("mousemove", onMouseMove);
      window.removeEventListener("mouseup", onMouseUp);
      window.removeEventListener("keydown", onKey, true);
      document.body.classList.remove("is-dragging");
      stopCurrent.current = null;
      setActive(null);
    };
    const onMouseUp = () => {
      const dropped = current;
      stop();
      if (dropped) swallowNextClick();
      if (dropped?.target) latest.current.onMove(paneId, dropped.target.paneId, dropped.target.zone);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopImmediatePropagation();
      stop();
    };
    stopCurrent.current = stop;
    window.addEventListener("mousemove", onMouseMove);
    window.addEventListener("mouseup", onMouseUp);
    window.addEventListener("keydown", onKey, true);
  };

  return { startMove, feedback: active && <Feedback active={active} /> };
}
