// Where a drag would land: a pure reading of pointer position against the
// boxes of the strip's slots and the panes, so it can be tested without a page.
import type { Entry, Zone } from "./model";

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type DragItem =
  | { kind: "tab"; tabId: string; page: string; label: string }
  | { kind: "slot"; groupId: string; label: string }
  | { kind: "page"; entry: Entry; page: string; label: string };

export type DropTarget =
  | { kind: "insert"; index: number }
  | { kind: "tabPosition"; paneId: string; index: number }
  | { kind: "join"; groupId: string }
  | { kind: "pane"; paneId: string; zone: Zone };

export interface SlotBox {
  groupId: string;
  box: Box;
  /** A lone page shown as a plain slot. */
  isPageSlot: boolean;
  tabIds: string[];
  /** The shown group's tabs as laid out in the strip, pane by pane. */
  panes?: { paneId: string; tabs: Box[] }[];
}

const right = (box: Box) => box.left + box.width;
const bottom = (box: Box) => box.top + box.height;
const contains = (box: Box, x: number, y: number) => x >= box.left && x < right(box) && y >= box.top && y < bottom(box);

/** The zone of a pane under the pointer; edges only where a split is allowed. */
export function paneZone(box: Box, x: number, y: number, allowHorizontal: boolean, allowVertical: boolean): Zone {
  const h = Math.min(box.width * 0.3, 190);
  const v = Math.min(box.height * 0.28, 150);
  const toLeft = x - box.left;
  const toRight = right(box) - x;
  const toTop = y - box.top;
  const toBottom = bottom(box) - y;
  const m = Math.min(toLeft, toRight);
  const p = Math.min(toTop, toBottom);
  if (m < h && m <= p) return allowHorizontal ? (toLeft <= toRight ? "left" : "right") : "center";
  if (p < v && allowVertical) return toTop <= toBottom ? "top" : "bottom";
  return "center";
}

function tabPosition(panes: NonNullable<SlotBox["panes"]>, x: number): DropTarget | null {
  const all = panes.flatMap((pane) => pane.tabs);
  if (all.length === 0 || x < all[0].left) return null;
  const pane =
    panes.find((candidate) => candidate.tabs.length > 0 && right(candidate.tabs[candidate.tabs.length - 1]) >= x) ??
    panes[panes.length - 1];
  const index = pane.tabs.filter((tab) => tab.left + tab.width / 2 < x).length;
  return { kind: "tabPosition", paneId: pane.paneId, index };
}

export function stripTarget(item: DragItem, x: number, y: number, slots: SlotBox[]): DropTarget | null {
  const index = slots.findIndex((slot) => contains(slot.box, x, y));
  if (index < 0) return { kind: "insert", index: slots.filter((slot) => right(slot.box) <= x).length };
  const slot = slots[index];
  if (item.kind === "tab" && slot.isPageSlot && slot.tabIds.includes(item.tabId)) return null;
  if (item.kind === "slot" && item.groupId === slot.groupId) return null;
  const band = Math.min(14, slot.box.width / 4);
  if (x < slot.box.left + band) return { kind: "insert", index };
  if (x >= right(slot.box) - band) return { kind: "insert", index: index + 1 };
  if (item.kind === "slot") return { kind: "insert", index: x < slot.box.left + slot.box.width / 2 ? index : index + 1 };
  if (slot.panes) {
    const position = tabPosition(slot.panes, x);
    if (position) return position;
  }
  return { kind: "join", groupId: slot.groupId };
}

export interface PaneBox {
  paneId: string;
  box: Box;
  allowHorizontal: boolean;
  allowVertical: boolean;
}

export function findTarget(item: DragItem, x: number, y: number, strip: Box | null, slots: SlotBox[], panes: PaneBox[]): DropTarget | null {
  if (strip && contains(strip, x, y)) return stripTarget(item, x, y, slots);
  if (item.kind === "slot") return null;
  const pane = panes.find((candidate) => candidate.box.width > 0 && candidate.box.height > 0 && contains(candidate.box, x, y));
  if (!pane) return null;
  return { kind: "pane", paneId: pane.paneId, zone: paneZone(pane.box, x, y, pane.allowHorizontal, pane.allowVertical) };
}

/** The part of a pane that lights up for a zone: all of it, or the 46% nearest the edge. */
export function zoneBox(box: Box, zone: Zone): Box {
  const w = box.width * 0.46;
  const h = box.height * 0.46;
  switch (zone) {
    case "left":
      return { ...box, width: w };
    case "right":
      return { ...box, left: right(box) - w, width: w };
    case "top":
      return { ...box, height: h };
    case "bottom":
      return { ...box, top: bottom(box) - h, height: h };
    default:
      return box;
  }
}
