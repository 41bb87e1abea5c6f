// The recurrence of a repeating task as the front end keeps it.
import { isDayKey } from "./calendarDays";

export type Frequency = "daily" | "weekly" | "monthly" | "yearly";
export const FREQUENCIES: readonly Frequency[] = ["daily", "weekly", "monthly", "yearly"];

export interface Completion {
  date: string;
  completedAt: number;
}

export interface Recurrence {
  frequency: Frequency;
  interval: number;
  weekdays?: number[];
  monthDay?: number;
  targetCount: number;
  completions: Completion[];
  until: string | null;
  excludedDates: string[];
}

/** A whole number of at least 1; 0 or a non-number gives 1. */
export function atLeastOne(value: unknown): number {
  const number = Math.floor(typeof value === "number" ? value : Number(value));
  return Number.isFinite(number) && number >= 1 ? number : 1;
}

function normalizeWeekdays(value: unknown): number[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const days = value.map(Number).filter((day) => Number.isInteger(day) && day >= 0 && day <= 6);
  const unique = [...new Set(days)].sort((a, b) => a - b);
  return unique.length > 0 ? unique : undefined;
}

function normalizeCompletions(value: unknown): Completion[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((entry): entry is Record<string, unknown> => typeof entry === "object" && entry !== null && isDayKey(entry.date))
    .map((entry) => {
      const at = Number(entry.completedAt);
      return { date: entry.date as string, completedAt: Number.isFinite(at) && entry.completedAt !== null ? at : 0 };
    });
}

export function normalizeDateList(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  return [...new Set(value.filter(isDayKey))].sort();
}

export function normalizeRecurrence(input: unknown): Recurrence {
  const raw = (typeof input === "object" && input !== null ? input : {}) as Record<string, unknown>;
  const recurrence: Recurrence = {
    frequency: FREQUENCIES.includes(raw.frequency as Frequency) ? (raw.frequency as Frequency) : "weekly",
    interval: atLeastOne(raw.interval),
    targetCount: atLeastOne(raw.targetCount),
    completions: normalizeCompletions(raw.completions),
    until: isDayKey(raw.until) ? raw.until : null,
    excludedDates: normalizeDateList(raw.excludedDates),
  };
  const weekdays = normalizeWeekdays(raw.weekdays);
  if (weekdays) recurrence.weekdays = weekdays;
  const monthDay = raw.monthDay;
  if (typeof monthDay === "number" && Number.isInteger(monthDay) && monthDay >= 1 && monthDay <= 31) recurrence.monthDay = monthDay;
  return recurrence;
}
