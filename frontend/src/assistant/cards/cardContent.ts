// The readings of a card tag's own content: list lines, recap times, task-list
// ids and destinations, source entries. Pure, so the views stay thin.
import type { Task } from "../../tasks/taskRecord";

/** Inner lines with a leading bullet removed, trimmed, blanks dropped. */
export const cardLines = (inner: string): string[] =>
  inner
    .split("\n")
    .map((line) => line.replace(/^\s*[-*•]\s*/, "").trim())
    .filter((line) => line !== "");

export const isTruthyFlag = (value: string | undefined) => /^(true|1|yes)$/i.test((value ?? "").trim());

/** A positive number attribute; unreadable or non-positive values count as absent. */
export function positiveNumber(value: string | undefined): number | null {
  if (value === undefined || value.trim() === "") return null;
  const number = Number(value);
  return Number.isFinite(number) && number > 0 ? number : null;
}

export const idList = (value: string | undefined): string[] =>
  (value ?? "")
    .split(",")
    .map((id) => id.trim())
    .filter((id) => id !== "");

export interface RecapItem {
  label: string;
  start?: string;
  end?: string;
  duration?: string;
}

const TIME = String.raw`\d{1,2}:\d{2}`;
const TIMED = new RegExp(String.raw`^(${TIME})(?:\s*[-\u2013\u2014]\s*(${TIME}))?\s*[-\u2013\u2014:]?\s*(.*)$`);
const DURATION = /\s*(?:[-–—]\s*)?\(?\s*(\d+\s?(?:min|m))\s*\)?\s*$/i;

/** An item's time range, label and trailing duration chip ("09:00–09:30 Standup (15 min)"). */
export function parseRecapItem(item: string): RecapItem {
  const timed = TIMED.exec(item);
  if (!timed) return { label: item };
  let label = timed[3].trim();
  let duration: string | undefined;
  const chip = DURATION.exec(label);
  if (chip) {
    duration = chip[1].replace(/\s+/g, "").toLowerCase();
    label = label.slice(0, chip.index).trim();
  }
  if (label === "") return { label: item };
  return { label, start: timed[1], ...(timed[2] ? { end: timed[2] } : {}), ...(duration ? { duration } : {}) };
}

/** The recap's items; a timeline when any of them carries a time. */
export function recapItems(inner: string): { items: RecapItem[]; timeline: boolean } {
  const items = cardLines(inner).map(parseRecapItem);
  return { items, timeline: items.some((item) => item.start !== undefined) };
}

const CALENDAR_WORDS = ["calendar", "schedule", "scheduled", "reschedule", "rescheduled", "plan", "planned", "timeline"];

/** Where a task-list card's "Open ledger" goes. */
export function taskListDestination(destination: string | undefined, title: string, listed: Task[] | null): "calendar" | "tasks" {
  const asked = (destination ?? "").trim().toLowerCase();
  if (["calendar", "schedule", "scheduled"].includes(asked)) return "calendar";
  if (["tasks", "task", "ledger"].includes(asked)) return "tasks";
  const words = title.toLowerCase().split(/[^\p{L}\p{N}]+/u);
  if (CALENDAR_WORDS.some((word) => words.includes(word))) return "calendar";
  if (listed?.some((task) => !!task.scheduledStart)) return "calendar";
  return "tasks";
}

export interface SourceEntry {
  url: string;
  title: string;
  host: string;
  snippet: string;
}

const SOURCE = /<source\b([^>]*?)(?:\/>|>([\s\S]*?)<\/source\s*>)/gi;

export function hostOf(url: string): string {
  try {
    return new URL(url).host.replace(/^www\./i, "");
  } catch {
    return "";
  }
}

export function sourceEntries(inner: string, parse: (attributes: string) => Record<string, string>): SourceEntry[] {
  const entries: SourceEntry[] = [];
  for (const match of inner.matchAll(SOURCE)) {
    const attributes = parse(match[1]);
    const url = (attributes.url ?? "").trim();
    if (url === "") continue;
    const title = (attributes.title ?? "").trim() || url;
    entries.push({ url, title, host: hostOf(url), snippet: (match[2] ?? "").replace(/\s+/g, " ").trim() });
  }
  return entries;
}

/** How many skeleton rows a task list shows while it loads. */
export const skeletonRows = (ids: number, limit: number | null) => Math.min(6, Math.max(1, ids || limit || 5));
