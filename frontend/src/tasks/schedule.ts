// Reading the schedule texts of a task: "YYYY-MM-DD" alone, with "THH:MM",
// or a full instant with seconds, fraction and zone.
import { addDays, isDayKey, localDayKey, localTimeOf } from "./calendarDays";

export interface Schedule {
  date: string;
  time?: string;
}

const HH_MM = /^([01]\d|2[0-3]):[0-5]\d$/;
const LONG_TIME = /^(([01]\d|2[0-3]):[0-5]\d)(:[0-5]\d)?(\.\d+)?(Z|[+-]\d{2}:?\d{2})?$/;

export const isTimeOfDay = (value: unknown): value is string => typeof value === "string" && HH_MM.test(value);

export function parseSchedule(value: unknown): Schedule | null {
  if (typeof value !== "string" || value === "") return null;
  const split = value.indexOf("T");
  if (split < 0) return isDayKey(value) ? { date: value } : null;
  const date = value.slice(0, split);
  const time = value.slice(split + 1);
  if (!isDayKey(date)) return null;
  if (HH_MM.test(time)) return { date, time };
  const long = LONG_TIME.exec(time);
  if (!long) return null;
  if (!long[5]) return { date, time: long[1] };
  const instant = Date.parse(value);
  if (!Number.isFinite(instant)) return null;
  return { date: localDayKey(instant), time: localTimeOf(instant) };
}

export const formatSchedule = (schedule: Schedule) => (schedule.time ? `${schedule.date}T${schedule.time}` : schedule.date);

/** The canonical schedule text, or null when the value does not read as one. */
export function canonicalSchedule(value: unknown): string | null {
  if (typeof value !== "string") return null;
  let text = value;
  if (text.endsWith("T24:00")) {
    const date = text.slice(0, -"T24:00".length);
    if (isDayKey(date) && validCalendarDate(date)) text = `${addDays(date, 1)}T00:00`;
  }
  const schedule = parseSchedule(text);
  if (!schedule) return null;
  // The text itself when it is already canonical: a task keeps the string it was read with.
  const canonical = formatSchedule(schedule);
  return canonical === value ? value : canonical;
}

function validCalendarDate(key: string): boolean {
  return addDays(addDays(key, 1), -1) === key;
}

/** Minutes past midnight of an "HH:MM" text. */
export function minutesOf(time: string): number {
  return Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
}

const pad = (n: number) => String(n).padStart(2, "0");

export function timeText(minutes: number): string {
  return `${pad(Math.floor(minutes / 60))}:${pad(minutes % 60)}`;
}

interface BlockEntry {
  date?: unknown;
  startTime?: unknown;
}

/** The earliest start of a per-date block table {date: {date, startTime}}. */
function earliestBlock(blocks: unknown): string | null {
  if (typeof blocks !== "object" || blocks === null || Array.isArray(blocks)) return null;
  let best: string | null = null;
  for (const [key, raw] of Object.entries(blocks as Record<string, BlockEntry>)) {
    if (typeof raw !== "object" || raw === null) continue;
    const date = isDayKey(raw.date) ? raw.date : key;
    if (!isDayKey(date) || !isTimeOfDay(raw.startTime)) continue;
    const text = `${date}T${raw.startTime}`;
    if (best === null || text < best) best = text;
  }
  return best;
}

/** The task's schedule from its own field or from the older shapes of the record. */
export function deriveScheduledStart(record: Record<string, unknown>): string | undefined {
  return (
    canonicalSchedule(record.scheduledStart) ??
    canonicalSchedule(record.scheduleDate) ??
    canonicalSchedule(legacyDue(record)) ??
    canonicalSchedule(earliestBlock(record.scheduledBlocksByDate)) ??
    undefined
  );
}

function legacyDue(record: Record<string, unknown>): string | null {
  if (!isDayKey(record.dueDate)) return null;
  return isTimeOfDay(record.dueTime) ? `${record.dueDate}T${record.dueTime}` : record.dueDate;
}
