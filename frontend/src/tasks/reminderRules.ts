// Which reminders of timed tasks are due at a moment: lead reminders before
// the time, escalations after the deadline for tasks that must be done, and
// the record of what was already handled so nothing is sent twice.
import { hoursAndMinutes } from "../appearance/duration";
import { t } from "../appearance/i18n";
import { createCell, guardedJson } from "../storage/cell";
import type { Category } from "./categories";
import { localDayKey, localInstant } from "./calendarDays";
import { expandOccurrences, isOccurrenceCompleted } from "./recurrence";
import { minutesOf } from "./schedule";
import {
  deadlineLabel,
  displayDateOf,
  normalizeLeadMinutes,
  scheduleOf,
  taskDeadline,
  timeLabel,
  type ReminderStyle,
  type Task,
} from "./taskRecord";

const MINUTE = 60_000;
export const DUE_WINDOW_MS = 5 * MINUTE;
export const CHECK_INTERVAL_MS = 5 * MINUTE;
export const MIN_WAIT_MS = 1_000;
const ESCALATION_LOOK_BACK_MS = 24 * 60 * MINUTE;
const ESCALATION_LIMIT = 512;
const HORIZON_EXTRA_MINUTES = 1_440;
/** Handled reminders older than this can never be due again, so they leave the record. */
export const STATE_KEEP_MS = 2 * 24 * 60 * MINUTE;

export const DEFAULT_OFFSETS = [15, 0];

export function normalizeOffsets(value: unknown, options: { fallback?: number[]; allowEmpty?: boolean } = {}): number[] {
  const fallback = options.fallback ?? DEFAULT_OFFSETS;
  if (!Array.isArray(value)) return [...fallback];
  const kept = value.map(Number).filter((n) => Number.isInteger(n) && n >= 0 && n <= 1_440);
  const offsets = [...new Set(kept)].sort((a, b) => b - a);
  return offsets.length === 0 && !options.allowEmpty ? [...fallback] : offsets;
}

export interface ReminderDefaults {
  offsetsMinutes: number[];
}

export function normalizeReminderDefaults(value: unknown): ReminderDefaults {
  const raw = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  return { offsetsMinutes: normalizeOffsets(raw.offsetsMinutes) };
}

const defaultsCell = createCell<ReminderDefaults>({
  key: "zintra.deadlineReminders",
  defaultValue: { offsetsMinutes: DEFAULT_OFFSETS },
  parse: (text) => normalizeReminderDefaults(JSON.parse(text)),
  serialize: JSON.stringify,
});

export const readReminderDefaults = () => defaultsCell.read();
export const writeReminderDefaults = (value: unknown) => defaultsCell.write(normalizeReminderDefaults(value));

export function offsetLabel(minutes: number): string {
  if (minutes === 0) return t("tasks:reminder.whenDue");
  if (minutes < 60) return t("tasks:reminder.minutes", { count: minutes });
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest ? t("tasks:reminder.hoursMinutes", { hours, minutes: rest }) : t("tasks:reminder.hours", { hours });
}

function leadText(minutes: number): string {
  if (minutes === 0) return t("tasks:reminder.now");
  return hoursAndMinutes(minutes);
}

export interface ReminderItem {
  id: string;
  title: string;
  scheduleDate: string;
  scheduleTime: string;
  offsetMinutes: number;
}

function reminderParts(item: ReminderItem, now: number) {
  const when = `${deadlineLabel(item.scheduleDate, now).toLowerCase()} ${timeLabel(item.scheduleTime)}`.trim();
  return { when, lead: leadText(item.offsetMinutes) };
}

export function reminderText(item: ReminderItem, now = Date.now()): string {
  const { when, lead } = reminderParts(item, now);
  const key = item.offsetMinutes === 0 ? "tasks:reminder.textNow" : "tasks:reminder.textLead";
  return t(key, { title: item.title, when, lead });
}

export function reminderMarkdown(item: ReminderItem, now = Date.now()): string {
  const { when, lead } = reminderParts(item, now);
  const key = item.offsetMinutes === 0 ? "tasks:reminder.textNow" : "tasks:reminder.textLead";
  return t(key, { title: `**${item.title}**`, when, lead });
}

export interface EffectiveReminderSettings {
  leadOffsets: number[];
  escalateInterval: number;
  style: ReminderStyle;
}

export function effectiveReminderSettings(
  task: Task,
  category: Category | undefined,
  defaults: ReminderDefaults,
): EffectiveReminderSettings {
  const own = task.reminders;
  const ownLead = own ? normalizeLeadMinutes(own.leadMinutes) : null;
  let escalateInterval = 0;
  if (own?.escalateEveryMinutes !== null && own?.escalateEveryMinutes !== undefined) escalateInterval = own.escalateEveryMinutes;
  else if (category?.mandatory) escalateInterval = category.escalateEveryMinutes;
  return {
    leadOffsets: ownLead ?? defaults.offsetsMinutes ?? [],
    escalateInterval,
    style: own?.style ?? category?.style ?? "nudge",
  };
}

export interface ReminderCandidate {
  task: Task;
  occurrenceDate: string;
  offsetMinutes: number;
  fireAt: number;
  kind: "lead" | "escalate";
  boundary?: number;
}

export const candidateKey = (candidate: ReminderCandidate) =>
  candidate.kind === "lead"
    ? `${candidate.task.id}|${candidate.occurrenceDate}|${candidate.offsetMinutes}`
    : `${candidate.task.id}|${candidate.occurrenceDate}|escalate|${candidate.boundary}`;

export function reminderCandidates(
  tasks: readonly Task[],
  now: number,
  categories: ReadonlyMap<string, Category>,
  defaults: ReminderDefaults,
): ReminderCandidate[] {
  const largest = Math.max(0, ...defaults.offsetsMinutes);
  const today = localDayKey(now);
  const last = localDayKey(now + (largest + HORIZON_EXTRA_MINUTES) * MINUTE);
  const candidates: ReminderCandidate[] = [];
  for (const item of expandOccurrences(tasks, today, last)) {
    const date = displayDateOf(item);
    if (item.status === "done" || !date || date < today) continue;
    const settings = effectiveReminderSettings(item, item.categoryId ? categories.get(item.categoryId) : undefined, defaults);
    const schedule = scheduleOf(item);
    if (schedule?.time) {
      for (const offset of settings.leadOffsets) {
        const fireAt = localInstant(schedule.date, minutesOf(schedule.time) - offset);
        if (fireAt !== null) candidates.push({ task: item, occurrenceDate: date, offsetMinutes: offset, fireAt, kind: "lead" });
      }
    }
    const deadline = taskDeadline(item);
    if (settings.escalateInterval > 0 && deadline !== null) {
      const interval = settings.escalateInterval * MINUTE;
      const first = Math.max(1, Math.ceil((now - ESCALATION_LOOK_BACK_MS - deadline) / interval));
      for (
        let boundary = first, made = 0;
        deadline + boundary * interval <= now + interval + DUE_WINDOW_MS && made < ESCALATION_LIMIT;
        boundary += 1, made += 1
      ) {
        candidates.push({
          task: item,
          occurrenceDate: date,
          offsetMinutes: 0,
          fireAt: deadline + boundary * interval,
          kind: "escalate",
          boundary,
        });
      }
    }
  }
  return candidates;
}

export type ReminderState = Record<string, number>;

const stateCell = createCell<ReminderState>({
  key: "zintra.reminderState",
  defaultValue: {},
  parse: guardedJson((value): value is ReminderState => typeof value === "object" && value !== null && !Array.isArray(value)),
  serialize: JSON.stringify,
});

// What this window handled while storage refused to keep it (a full quota):
// the window still never sends those reminders again.
let handledHere: ReminderState = {};

export function readReminderState(): ReminderState {
  return { ...stateCell.read(), ...handledHere };
}

/** Records the keys as handled; entries too old to matter again are dropped on the way. */
export function recordHandled(keys: readonly string[], now: number): void {
  const state = readReminderState();
  for (const key of keys) state[key] = now;
  const pruned: ReminderState = {};
  for (const [key, at] of Object.entries(state)) if (typeof at === "number" && at >= now - STATE_KEEP_MS) pruned[key] = at;
  try {
    localStorage.setItem(stateCell.key, JSON.stringify(pruned));
    handledHere = {};
  } catch {
    handledHere = pruned;
  }
}

const isDue = (candidate: ReminderCandidate, now: number) => now >= candidate.fireAt && now - candidate.fireAt <= DUE_WINDOW_MS;

/**
 * The reminders to send now: per task and occurrence only the latest due one;
 * the others of the group are recorded as handled without being sent.
 */
export function selectDueReminders(candidates: readonly ReminderCandidate[], now: number): ReminderCandidate[] {
  const state = readReminderState();
  const groups = new Map<string, ReminderCandidate[]>();
  for (const candidate of candidates) {
    if (!isDue(candidate, now) || candidateKey(candidate) in state) continue;
    const group = `${candidate.task.id}|${candidate.occurrenceDate}`;
    groups.set(group, [...(groups.get(group) ?? []), candidate]);
  }
  const kept: ReminderCandidate[] = [];
  const skipped: string[] = [];
  for (const group of groups.values()) {
    const latest = group.reduce((best, candidate) => (candidate.fireAt > best.fireAt ? candidate : best));
    kept.push(latest);
    for (const candidate of group) if (candidate !== latest) skipped.push(candidateKey(candidate));
  }
  if (skipped.length > 0) recordHandled(skipped, now);
  return kept;
}

/** Milliseconds until the next reminder may become due, between a second and five minutes. */
export function delayUntilNext(candidates: readonly ReminderCandidate[], now: number): number {
  const state = readReminderState();
  let earliest: number | null = null;
  for (const candidate of candidates) {
    if (candidateKey(candidate) in state || candidate.fireAt < now - DUE_WINDOW_MS) continue;
    if (earliest === null || candidate.fireAt < earliest) earliest = candidate.fireAt;
  }
  if (earliest === null) return CHECK_INTERVAL_MS;
  return Math.min(CHECK_INTERVAL_MS, Math.max(MIN_WAIT_MS, earliest - now));
}

export function reminderItemOf(candidate: ReminderCandidate): ReminderItem | null {
  const schedule = scheduleOf(candidate.task);
  if (!schedule?.time) return null;
  return {
    id: candidate.task.id,
    title: candidate.task.title || t("tasks:reminder.untitledTask"),
    scheduleDate: schedule.date,
    scheduleTime: schedule.time,
    offsetMinutes: candidate.offsetMinutes,
  };
}

export const reminderNotificationId = (candidate: ReminderCandidate) =>
  `ntf-reminder-${candidate.task.id}-${candidate.occurrenceDate}-${candidate.kind === "escalate" ? `esc-${candidate.boundary}` : `lead-${candidate.offsetMinutes}`}`;

/** Tasks marked "Auto-complete at end" whose time is over, with the patch that closes them. */
export function autoCompletePatches(tasks: readonly Task[], now: number): { task: Task; patch: Partial<Task> }[] {
  const result: { task: Task; patch: Partial<Task> }[] = [];
  const from = localDayKey(now - ESCALATION_LOOK_BACK_MS);
  const to = localDayKey(now);
  for (const task of tasks) {
    if (!task.autoCompleteOnEnd) continue;
    if (!task.recurrence) {
      const deadline = taskDeadline(task);
      if (task.status !== "done" && deadline !== null && deadline < now) result.push({ task, patch: { status: "done" } });
      continue;
    }
    const ended = expandOccurrences([task], from, to)
      .filter((occurrence) => {
        const deadline = taskDeadline(occurrence);
        return deadline !== null && deadline < now && !isOccurrenceCompleted(task, occurrence.occurrenceDate);
      })
      .map((occurrence) => occurrence.occurrenceDate!);
    const fresh = [...new Set(ended)].filter((date) => !task.recurrence!.completions.some((entry) => entry.date === date));
    if (fresh.length > 0) {
      const completions = [...task.recurrence.completions, ...fresh.map((date) => ({ date, completedAt: now }))];
      result.push({ task, patch: { recurrence: { ...task.recurrence, completions } } });
    }
  }
  return result;
}
