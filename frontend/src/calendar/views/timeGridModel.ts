// What the time grid's pointer and keyboard handling share with its drawing: the
// quarter-hour snapping, where a pointer is in minutes, and the grid's actions.
import type { ContextMenuItem } from "../../widgets/ContextMenu";
import type { Task } from "../../tasks/taskRecord";
import type { DayBlock } from "../timeBlocks";
import { DAY_MINUTES } from "../zoneRules";

export const SNAP = 15;
export const SHORTEST = 15;
export const CLICK_LENGTH = 30;
export const CREATE_THRESHOLD = 8;
export const MOVE_THRESHOLD = 6;

export interface GridActions {
  openDay(date: string): void;
  openTask(task: Task): void;
  create(date: string, start: number, end: number): void;
  /** A calendar move: the page passes it through the series rules before saving. */
  apply(task: Task, patch: Partial<Task>): void;
  askDelete(task: Task): void;
  duplicate(task: Task): void;
  menuItems(task: Task): ContextMenuItem[];
}

export interface PlacedBlock {
  task: Task;
  block: DayBlock;
  key: string;
}

export type Preview = { date: string; start: number; end: number; label?: string } | null;

export const snapDown = (minute: number) => Math.floor(minute / SNAP) * SNAP;
export const snapNear = (minute: number) => Math.round(minute / SNAP) * SNAP;
export const clampDay = (minute: number) => Math.min(DAY_MINUTES, Math.max(0, minute));
export function minuteAt(column: HTMLElement, clientY: number): number {
  const rect = column.getBoundingClientRect();
  return clampDay(((clientY - rect.top) / Math.max(1, rect.height)) * DAY_MINUTES);
}

export function columnAt(clientX: number, clientY: number): HTMLElement | null {
  return document.elementFromPoint(clientX, clientY)?.closest<HTMLElement>(".cal-col") ?? null;
}
