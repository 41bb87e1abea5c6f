// The habit record as the front end reads it, and the edits of its daily entries.
import { isTimeOfDay } from "../tasks/schedule";
import { isDayKey, localDayKey } from "../tasks/calendarDays";

export type HabitKind = "check" | "quantity";
export type TimeOfDay = "morning" | "anytime" | "evening";
export type EntryStatus = "done" | "partial" | "skipped";
export type DayState = EntryStatus | "missed" | "rest" | "todo" | "future";

export const TIMES_OF_DAY: readonly TimeOfDay[] = ["morning", "anytime", "evening"];

export type HabitSchedule = { kind: "daily" } | { kind: "weekdays"; weekdays: number[] } | { kind: "perWeek"; weeklyTarget: number };

export interface HabitReminder {
  enabled: boolean;
  time?: string;
}

export interface HabitEntry {
  date: string;
  value: number;
  status?: EntryStatus;
  note?: string;
  completedAt?: number;
}

export interface Habit {
  id: string;
  title: string;
  description: string;
  kind: HabitKind;
  target: number;
  unit?: string;
  timeOfDay: TimeOfDay;
  schedule: HabitSchedule;
  reminder?: HabitReminder;
  icon?: string;
  accent?: string;
  entries: Record<string, HabitEntry>;
  archivedAt?: number;
  createdAt: number;
  updatedAt: number;
}

type Raw = Record<string, unknown>;
const asRecord = (value: unknown): Raw | null =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Raw) : null;
const text = (value: unknown) => (typeof value === "string" ? value : "");
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const trimmedOrAbsent = (value: unknown) => (typeof value === "string" && value.trim() !== "" ? value.trim() : undefined);

export function normalizeSchedule(value: unknown): HabitSchedule {
  const raw = asRecord(value);
  if (raw?.kind === "weekdays") {
    const list = Array.isArray(raw.weekdays) ? raw.weekdays : [];
    const days = [...new Set(list.filter((day): day is number => Number.isInteger(day) && day >= 0 && day <= 6))].sort((a, b) => a - b);
    return { kind: "weekdays", weekdays: days.length > 0 ? days : [1, 3, 5] };
  }
  if (raw?.kind === "perWeek") {
    const target = finite(raw.weeklyTarget) ? Math.min(7, Math.max(1, Math.round(raw.weeklyTarget))) : 3;
    return { kind: "perWeek", weeklyTarget: target };
  }
  return { kind: "daily" };
}

function normalizeReminder(value: unknown): HabitReminder | undefined {
  const raw = asRecord(value);
  if (!raw) return undefined;
  const time = isTimeOfDay(raw.time) ? raw.time : undefined;
  if (raw.enabled === undefined && time === undefined) return undefined;
  return time ? { enabled: raw.enabled === true, time } : { enabled: false };
}

const ENTRY_STATUSES: readonly string[] = ["done", "partial", "skipped"];

function normalizeEntries(value: unknown): Record<string, HabitEntry> {
  const raw = asRecord(value);
  const entries: Record<string, HabitEntry> = {};
  if (!raw) return entries;
  for (const [date, item] of Object.entries(raw)) {
    const entry = asRecord(item);
    if (!isDayKey(date) || !entry) continue;
    const normalized: HabitEntry = { date, value: finite(entry.value) && entry.value >= 0 ? entry.value : 0 };
    if (ENTRY_STATUSES.includes(entry.status as string)) normalized.status = entry.status as EntryStatus;
    if (typeof entry.note === "string" && entry.note.trim() !== "") normalized.note = entry.note;
    if (finite(entry.completedAt)) normalized.completedAt = entry.completedAt;
    entries[date] = normalized;
  }
  return entries;
}

export function normalizeHabit(input: unknown): Habit {
  const raw = asRecord(input) ?? {};
  const habit: Habit = {
    id: text(raw.id),
    title: text(raw.title),
    description: text(raw.description),
    kind: raw.kind === "quantity" ? "quantity" : "check",
    target: finite(raw.target) && raw.target > 0 ? raw.target : 1,
    timeOfDay: raw.timeOfDay === "morning" || raw.timeOfDay === "evening" ? raw.timeOfDay : "anytime",
    schedule: normalizeSchedule(raw.schedule),
    entries: normalizeEntries(raw.entries),
    createdAt: finite(raw.createdAt) ? raw.createdAt : 0,
    updatedAt: finite(raw.updatedAt) ? raw.updatedAt : 0,
  };
  const optional = {
    unit: trimmedOrAbsent(raw.unit),
    reminder: normalizeReminder(raw.reminder),
    icon: trimmedOrAbsent(raw.icon),
    accent: trimmedOrAbsent(raw.accent),
    archivedAt: finite(raw.archivedAt) ? raw.archivedAt : undefined,
  };
  for (const [key, value] of Object.entries(optional)) if (value !== undefined) Object.assign(habit, { [key]: value });
  return habit;
}

export const normalizeHabits = (list: unknown): Habit[] => (Array.isArray(list) ? list.map(normalizeHabit) : []);

const randomBase36 = (length: number) => Array.from({ length }, () => Math.floor(Math.random() * 36).toString(36)).join("");

export function makeHabit(partial: Partial<Habit> = {}): Habit {
  const now = Date.now();
  const id = typeof crypto !== "undefined" && typeof crypto.randomUUID === "function" ? crypto.randomUUID() : `h-${now}-${randomBase36(8)}`;
  return normalizeHabit({
    id,
    title: "",
    description: "",
    kind: "check",
    target: 1,
    timeOfDay: "anytime",
    schedule: { kind: "daily" },
    entries: {},
    createdAt: now,
    updatedAt: now,
    ...partial,
  });
}

export const isActive = (habit: Habit) => habit.archivedAt === undefined;
export const activeHabits = (habits: readonly Habit[]) => habits.filter(isActive);

/** The local date the habit was created; null without a creation time. */
export const creationDate = (habit: Habit): string | null => (habit.createdAt > 0 ? localDayKey(habit.createdAt) : null);

function withEntries(habit: Habit, entries: Record<string, HabitEntry>, now: number): Habit {
  return { ...habit, entries, updatedAt: now };
}

export interface EntryChange {
  value?: number;
  status?: EntryStatus;
  note?: string;
}

export function setEntry(habit: Habit, date: string, change: EntryChange, now = Date.now()): Habit {
  const existing = habit.entries[date];
  const value = change.value ?? existing?.value ?? habit.target;
  const status: EntryStatus = change.status ?? (value >= habit.target ? "done" : value > 0 ? "partial" : "done");
  const entry: HabitEntry = { date, value, status };
  const note = change.note ?? existing?.note;
  if (note !== undefined) entry.note = note;
  if (status !== "skipped") entry.completedAt = now;
  return withEntries(habit, { ...habit.entries, [date]: entry }, now);
}

export function clearEntry(habit: Habit, date: string, now = Date.now()): Habit {
  if (!habit.entries[date]) return habit;
  const { [date]: _removed, ...rest } = habit.entries;
  return withEntries(habit, rest, now);
}

export function entryState(habit: Habit, entry: HabitEntry): EntryStatus {
  if (entry.status) return entry.status;
  if (entry.value >= habit.target) return "done";
  return entry.value > 0 ? "partial" : "done";
}

export function isDoneOn(habit: Habit, date: string): boolean {
  const entry = habit.entries[date];
  return !!entry && entryState(habit, entry) === "done";
}

export function toggleHabitDay(habit: Habit, date: string, now = Date.now()): Habit {
  return isDoneOn(habit, date) ? clearEntry(habit, date, now) : setEntry(habit, date, { value: habit.target, status: "done" }, now);
}

export function logHabitValue(habit: Habit, date: string, value: number, now = Date.now()): Habit {
  if (!finite(value) || value <= 0) return clearEntry(habit, date, now);
  return setEntry(habit, date, { value, status: value >= habit.target ? "done" : "partial" }, now);
}

export const skipHabitDay = (habit: Habit, date: string, now = Date.now()) => setEntry(habit, date, { value: 0, status: "skipped" }, now);

/** A value as an integer, or with one decimal. */
export const valueText = (value: number) => (Number.isInteger(value) ? String(value) : value.toFixed(1));
