// Working hours kept on this device: shown and edited in Settings only.
import { createCell, guardedJson } from "../storage/cell";

export type PreferredTime = "balanced" | "morning" | "afternoon";

export interface SchedulingPreferences {
  workStartTime: string;
  workEndTime: string;
  /** Empty text means no break. */
  breakStart: string;
  breakEnd: string;
  /** Weekday numbers, 0 = Sunday, sorted. */
  workingDays: number[];
  slotStepMinutes: number;
  bufferMinutes: number;
  preferredTime: PreferredTime;
}

export const DEFAULT_SCHEDULING: SchedulingPreferences = {
  workStartTime: "09:00",
  workEndTime: "18:00",
  breakStart: "13:00",
  breakEnd: "14:00",
  workingDays: [1, 2, 3, 4, 5],
  slotStepMinutes: 30,
  bufferMinutes: 10,
  preferredTime: "balanced",
};

const PREFERRED: readonly PreferredTime[] = ["balanced", "morning", "afternoon"];

function clockTime(value: unknown, fallback: string): string {
  return typeof value === "string" && /^([01]\d|2[0-3]):[0-5]\d$/.test(value) ? value : fallback;
}

function breakTime(value: unknown, fallback: string): string {
  return value === "" ? "" : clockTime(value, fallback);
}

function wholeMinutes(value: unknown, min: number, max: number, fallback: number): number {
  return typeof value === "number" && Number.isInteger(value) ? Math.min(max, Math.max(min, value)) : fallback;
}

function workingDays(value: unknown): number[] {
  if (!Array.isArray(value)) return [...DEFAULT_SCHEDULING.workingDays];
  const days = [...new Set(value.filter((day): day is number => Number.isInteger(day) && day >= 0 && day <= 6))].sort((a, b) => a - b);
  return days.length > 0 ? days : [...DEFAULT_SCHEDULING.workingDays];
}

/** Applied on every read and before every write. */
export function normalizeScheduling(input: unknown): SchedulingPreferences {
  const raw = typeof input === "object" && input !== null && !Array.isArray(input) ? (input as Record<string, unknown>) : {};
  const d = DEFAULT_SCHEDULING;
  return {
    workStartTime: clockTime(raw.workStartTime, d.workStartTime),
    workEndTime: clockTime(raw.workEndTime, d.workEndTime),
    breakStart: breakTime(raw.breakStart, d.breakStart),
    breakEnd: breakTime(raw.breakEnd, d.breakEnd),
    workingDays: workingDays(raw.workingDays),
    slotStepMinutes: wholeMinutes(raw.slotStepMinutes, 5, 240, d.slotStepMinutes),
    bufferMinutes: wholeMinutes(raw.bufferMinutes, 0, 240, d.bufferMinutes),
    preferredTime: PREFERRED.includes(raw.preferredTime as PreferredTime) ? (raw.preferredTime as PreferredTime) : d.preferredTime,
  };
}

const cell = createCell<SchedulingPreferences>({
  key: "zintra.schedulingPreferences",
  defaultValue: DEFAULT_SCHEDULING,
  parse: (text) => normalizeScheduling(guardedJson()(text)),
  serialize: JSON.stringify,
});

export const readScheduling = (): SchedulingPreferences => cell.read();

/** Merges the change, normalises and stores the record; returns what was stored. */
export function updateScheduling(patch: Partial<SchedulingPreferences>): SchedulingPreferences {
  const next = normalizeScheduling({ ...cell.read(), ...patch });
  cell.write(next);
  return next;
}

/** Adds or removes a weekday; the list stays sorted. */
export function toggleDay(days: readonly number[], day: number): number[] {
  return days.includes(day) ? days.filter((d) => d !== day) : [...days, day].sort((a, b) => a - b);
}
