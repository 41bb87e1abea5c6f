// One drag controller for tabs, page slots, group slots, sidebar entries and
// pane grips: a press becomes a drag after 6 pixels, Escape cancels, and
// release drops onto whatever target lies under the pointer.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useRef,
  useState,
  type MouseEvent as ReactMouseEvent,
  type MutableRefObject,
  type ReactNode,
} from "react";
import { createPortal } from "react-dom";
import { t } from "../appearance/i18n";
import { findTarget, zoneBox, type Box, type DragItem, type DropTarget, type PaneBox, type SlotBox } from "../layout/dragTargets";
import { canSplit, type GridSize } from "../layout/geometry";
import { findPane, panesInOrder } from "../layout/layout";
import type { Workspace } from "../layout/model";
import * as W from "../layout/workspace";
import { Icon } from "../widgets/icons";
import type { WorkspaceChange } from "./useWorkspace";

const THRESHOLD = 6;

type StartDrag = (event: ReactMouseEvent, item: DragItem) => void;
const DragContext = createContext<StartDrag>(() => {});
export const useStartDrag = () => useContext(DragContext);

interface Active {
  item: DragItem;
  x: number;
  y: number;
  target: DropTarget | null;
}

const toBox = (rect: DOMRect): Box => ({ left: rect.left, top: rect.top, width: rect.width, height: rect.height });

function measureSlots(ws: Workspace): SlotBox[] {
  const slots: SlotBox[] = [];
  for (const element of document.querySelectorAll<HTMLElement>("[data-slot-id]")) {
    const group = ws.groups.find((g) => g.id === element.dataset.slotId);
    if (!group) continue;
    const tabIds = panesInOrder(group.layout).flatMap((pane) => pane.tabs.map((tab) => tab.id));
    const slot: SlotBox = { groupId: group.id, box: toBox(element.getBoundingClientRect()), isPageSlot: !W.countsAsGroup(group), tabIds };
    if (group.id === ws.activeId && W.countsAsGroup(group)) {
      slot.panes = panesInOrder(group.layout).map((pane) => ({
        paneId: pane.id,
        tabs: pane.tabs.flatMap((tab) => {
          const chip = element.querySelector<HTMLElement>(`[data-testid="tab"][data-tab-id="${tab.id}"]`);
          return chip ? [toBox(chip.getBoundingClientRect())] : [];
        }),
      }));
    }
    slots.push(slot);
  }
  return slots;
}

function measurePanes(ws: Workspace, gridSize: GridSize | undefined): PaneBox[] {
  const layout = W.shownGroup(ws).layout;
  const boxes: PaneBox[] = [];
  for (const element of document.querySelectorAll<HTMLElement>(`.pane-grid[data-group-id="${ws.activeId}"] [data-pane-id]`)) {
    const paneId = element.dataset.paneId!;
    if (!findPane(layout, paneId)) continue;
    boxes.push({
      paneId,
      box: toBox(element.getBoundingClientRect()),
      allowHorizontal: canSplit(layout, paneId, "horizontal", gridSize),
      allowVertical: canSplit(layout, paneId, "vertical", gridSize),
    });
  }
  return boxes;
}

export function applyDrop(ws: Workspace, item: DragItem, target: DropTarget): Workspace {
  if (item.kind === "slot") return target.kind === "insert" ? W.moveGroup(ws, item.groupId, target.index) : ws;
  if (item.kind === "tab") {
    switch (target.kind) {
      case "join":
        return W.sendTabToGroup(ws, item.tabId, target.groupId);
      case "insert":
        return W.dropTabOnStrip(ws, item.tabId, target.index);
      case "tabPosition":
        return W.dropTabInPaneAt(ws, item.tabId, target.paneId, target.index);
      case "pane":
        return W.moveTab(ws, item.tabId, { paneId: target.paneId, zone: target.zone });
    }
  }
  switch (target.kind) {
    case "join":
      return W.openPageInGroup(ws, item.entry, target.groupId);
    case "insert":
      return W.openPageOnStrip(ws, item.entry, target.index);
    case "tabPosition":
      return W.openPageInPaneAt(ws, item.entry, target.paneId, target.index);
    case "pane":
      return W.openPageAt(ws, item.entry, { paneId: target.paneId, zone: target.zone });
  }
}

const ZONE_LABEL = {
  center: "common:paneframe.moveHere",
  left: "common:paneframe.splitLeft",
  right: "common:paneframe.splitRight",
  top: "common:paneframe.stackAbove",
  bottom: "common:paneframe.stackBelow",
} as const;

function Feedback({ active }: { active: Active }) {
  const { target, item } = active;
  let zone: ReactNode = null;
  if (target?.kind === "pane") {
    const element = document.querySelector<HTMLElement>(`[data-pane-id="${target.paneId}"]`);
    if (element) {
      const box = zoneBox(toBox(element.getBoundingClientRect()), target.zone);
      zone = (
        <div className="drop-zone" style={{ left: box.left, top: box.top, width: box.width, height: box.height }}>
          <span className="drop-zone__label">{t(ZONE_LABEL[target.zone])}</span>
        </div>
      );
    }
  }
  let bar: ReactNode = null;
  if (target?.kind === "insert" || target?.kind === "tabPosition" || target?.kind === "join") {
    const strip = document.querySelector<HTMLElement>('[data-testid="tab-strip"]')?.getBoundingClientRect();
    if (strip) {
      if (target.kind === "join") {
        const slot = document.querySelector<HTMLElement>(`[data-slot-id="${target.groupId}"]`)?.getBoundingClientRect();
        if (slot) bar = <div className="drop-join" style={{ left: slot.left, top: slot.top, width: slot.width, height: slot.height }} />;
      } else {
        bar = <div className="drop-bar" style={{ left: active.x - 1, top: strip.top + 6, height: strip.height - 12 }} />;
      }
    }
  }
  const page = item.kind === "slot" ? "layers" : item.page;
  return createPortal(
    <>
      {zone}
      {bar}
      <div className="drag-ghost" style={{ left: active.x + 12, top: active.y - 14 }}>
        <Icon name={page} size={13} />
        <span>{item.label}</span>
      </div>
    </>,
    document.body,
  );
}

interface Props {
  workspace: Workspace;
  change: (operation: WorkspaceChange) => void;
  gridSize: MutableRefObject<GridSize | undefined>;
  children: ReactNode;
}

export function DragProvider({ workspace, change, gridSize, children }: Props) {
  const latest = useRef(workspace);
  latest.current = workspace;
  const [active, setActive] = useState<Active | null>(null);
  const cleanup = useRef<(() => void) | null>(null);

  useEffect(() => () => cleanup.current?.(), []);

  const startDrag = useCallback<StartDrag>(
    (event, item) => {
      if (event.button !== 0) return;
      const startX = event.clientX;
      const startY = event.clientY;
      let dragging = false;
      let current: Active | null = null;
      const locate = (x: number, y: number) => {
        const ws = latest.current;
        const strip = document.querySelector<HTMLElement>('[data-testid="tab-strip"]');
        return findTarget(
          item,
          x,
          y,
          strip ? toBox(strip.getBoundingClientRect()) : null,
          measureSlots(ws),
          measurePanes(ws, gridSize.current),
        );
      };
      const onMove = (e: MouseEvent) => {
        if (!dragging && Math.abs(e.clientX - startX) < THRESHOLD && Math.abs(e.clientY - startY) < THRESHOLD) return;
        dragging = true;
        current = { item, x: e.clientX, y: e.clientY, target: locate(e.clientX, e.clientY) };
        setActive(current);
      };
      const stop = () => {
        window.removeEventListener("mousemove", onMove);
        window.removeEventListener("mouseup", onUp);
        window.removeEventListener("keydown", onKey, true);
        document.body.classList.remove("is-dragging");
        cleanup.current = null;
        setActive(null);
      };
      const swallowClick = (e: MouseEvent) => {
        e.stopPropagation();
        e.preventDefault();
      };
      const onUp = () => {
        const dropped = current;
        stop();
        if (!dragging) return;
        // The click that ends a drag must not also select what lies beneath.
        window.addEventListener("click", swallowClick, { capture: true, once: true });
        setTimeout(() => window.removeEventListener("click", swallowClick, true), 0);
        if (dropped?.target) {
          const target = dropped.target;
          change((ws) => applyDrop(ws, item, target));
        }
      };
      const onKey = (e: KeyboardEvent) => {
        if (e.key !== "Escape") return;
        e.preventDefault();
        e.stopImmediatePropagation();
        stop();
      };
      cleanup.current?.();
      cleanup.current = stop;
      document.body.classList.add("is-dragging");
      window.addEventListener("mousemove", onMove);
      window.addEventListener("mouseup", onUp);
      window.addEventListener("keydown", onKey, true);
    },
    [change, gridSize],
  );

  return (
    <DragContext.Provider value={startDrag}>
      {children}
      {active && <Feedback active={active} />}
    </DragContext.Provider>
  );
}
