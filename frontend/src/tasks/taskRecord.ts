// The one form of a task that every view works on, the rules that make it
// from whatever the native side or a view hands over, and the smaller form
// that goes back to `task_save`.
import { formatDate, formatTime, relativeDayLabel } from "../appearance/format";
import { t } from "../appearance/i18n";
import { readShare, readSharedWith, shareLabel as shareRecordLabel, type ShareParticipant, type ShareRef } from "../sharing/shareRecords";
import { daysBetween, localDayKey, localInstant } from "./calendarDays";
import { normalizeRecurrence, type Recurrence } from "./recurrenceRecord";
import { deriveScheduledStart, minutesOf, parseSchedule, type Schedule } from "./schedule";

export type TaskStatus = "todo" | "in_progress" | "done";
export type EnergyLevel = "high" | "medium" | "low";
export type ReminderStyle = "nudge" | "alarm";

export const TASK_STATUSES: readonly TaskStatus[] = ["todo", "in_progress", "done"];
export const ENERGY_LEVELS: readonly EnergyLevel[] = ["high", "medium", "low"];

export interface TaskReminders {
  leadMinutes: number[] | null;
  escalateEveryMinutes: number | null;
  style: ReminderStyle | null;
}

export interface Task {
  id: string;
  title: string;
  description: string;
  status: TaskStatus;
  categoryId?: string;
  parentId?: string;
  energyLevel: EnergyLevel;
  estimatedMinutes: number | null;
  scheduledStart?: string;
  scheduleFlexibility: "fixed" | "flexible";
  recurrence?: Recurrence;
  reminders?: TaskReminders;
  occurrenceDate?: string;
  seriesScheduledStart?: string;
  allowedInBlockingZones?: true;
  autoCompleteOnEnd?: true;
  createdAt: number;
  updatedAt: number;
  tags: string[];
  ownerId?: string;
  share?: ShareRef;
  sharedWith?: ShareParticipant[];
}

const MAX_ESTIMATE = 43_200;
const MAX_REMINDER_MINUTES = 1_440;

const text = (value: unknown) => (typeof value === "string" ? value : "");
const finiteOrZero = (value: unknown) => {
  const number = typeof value === "number" ? value : Number(value);
  return typeof value !== "boolean" && value !== null && value !== "" && Number.isFinite(number) ? number : 0;
};
const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

export function normalizeEstimate(value: unknown): number | null {
  if (value === null || value === undefined || value === "") return null;
  const number = typeof value === "number" ? value : typeof value === "string" ? Number(value) : NaN;
  return Number.isFinite(number) ? clamp(Math.round(number), 5, MAX_ESTIMATE) : null;
}

export function normalizeLeadMinutes(value: unknown): number[] | null {
  if (!Array.isArray(value)) return null;
  const minutes = value
    .filter((member) => member !== null && member !== "")
    .map(Number)
    .filter(Number.isFinite)
    .map((number) => clamp(Math.round(number), 0, MAX_REMINDER_MINUTES));
  return [...new Set(minutes)].sort((a, b) => b - a);
}

export function normalizeReminders(value: unknown): TaskReminders | undefined {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return undefined;
  const raw = value as Record<string, unknown>;
  const escalate = raw.escalateEveryMinutes;
  let escalateEveryMinutes: number | null = null;
  if (escalate !== null && escalate !== undefined) {
    const number = typeof escalate === "number" ? escalate : Number.NaN;
    escalateEveryMinutes = Number.isFinite(number) ? clamp(Math.round(number), 0, MAX_REMINDER_MINUTES) : 0;
  }
  return {
    leadMinutes: normalizeLeadMinutes(raw.leadMinutes),
    escalateEveryMinutes,
    style: raw.style === "nudge" || raw.style === "alarm" ? raw.style : null,
  };
}

const SAVE_FIELDS = [
  "id",
  "title",
  "description",
  "status",
  "categoryId",
  "parentId",
  "energyLevel",
  "estimatedMinutes",
  "scheduledStart",
  "scheduleFlexibility",
  "recurrence",
  "reminders",
  "autoCompleteOnEnd",
  "createdAt",
  "updatedAt",
  "tags",
  "ownerId",
  "share",
  "sharedWith",
] as const;
// The fields only views use, which a save leaves out.
const VIEW_FIELDS = ["occurrenceDate", "seriesScheduledStart", "allowedInBlockingZones"] as const;
// Every field a task holds; anything else on a record handed over is dropped.
const TASK_FIELDS: ReadonlySet<string> = new Set<keyof Task>([...SAVE_FIELDS, ...VIEW_FIELDS]);
// A field added to the task but to neither list would be dropped from every task.
type ListedField = (typeof SAVE_FIELDS)[number] | (typeof VIEW_FIELDS)[number];
const everyFieldListed: Exclude<keyof Task, ListedField> extends never ? true : never = true;
void everyFieldListed;

const isText = (value: unknown): value is string => typeof value === "string";
const filledText = (value: unknown): value is string => isText(value) && value.trim() !== "";

function keepOrDrop(record: Record<string, unknown>, field: keyof Task, value: unknown): void {
  if (value !== undefined) record[field] = value;
  else if (field in record) delete record[field];
}

/**
 * Makes a record the caller owns (one freshly parsed) the task itself: each field keeps
 * its value where that is already right and is set or dropped where it is not. A list of
 * many well-formed records is so normalized without a second object and tags array for
 * each, which would double the garbage every list leaves behind.
 */
function adoptTask(record: Record<string, unknown>): Task {
  // Read before the older keys it may come from are dropped.
  const scheduledStart = deriveScheduledStart(record);
  for (const field in record) if (!TASK_FIELDS.has(field)) delete record[field];
  record.id = text(record.id);
  record.title = text(record.title);
  record.description = text(record.description);
  if (!TASK_STATUSES.includes(record.status as TaskStatus)) record.status = "todo";
  if (!ENERGY_LEVELS.includes(record.energyLevel as EnergyLevel)) record.energyLevel = "medium";
  record.estimatedMinutes = normalizeEstimate(record.estimatedMinutes);
  if (record.scheduleFlexibility !== "fixed") record.scheduleFlexibility = "flexible";
  record.createdAt = finiteOrZero(record.createdAt);
  record.updatedAt = finiteOrZero(record.updatedAt);
  const tags = record.tags;
  if (!Array.isArray(tags)) record.tags = [];
  else if (!tags.every(isText)) record.tags = tags.filter(isText);
  keepOrDrop(record, "categoryId", filledText(record.categoryId) ? record.categoryId : undefined);
  keepOrDrop(record, "parentId", filledText(record.parentId) ? record.parentId.trim() : undefined);
  keepOrDrop(record, "scheduledStart", scheduledStart);
  const recurrence = record.recurrence;
  keepOrDrop(record, "recurrence", recurrence !== undefined && recurrence !== null ? normalizeRecurrence(recurrence) : undefined);
  keepOrDrop(record, "reminders", normalizeReminders(record.reminders));
  keepOrDrop(record, "occurrenceDate", isText(record.occurrenceDate) ? record.occurrenceDate : undefined);
  keepOrDrop(record, "seriesScheduledStart", isText(record.seriesScheduledStart) ? record.seriesScheduledStart : undefined);
  keepOrDrop(record, "allowedInBlockingZones", record.allowedInBlockingZones === true ? true : undefined);
  keepOrDrop(record, "autoCompleteOnEnd", record.autoCompleteOnEnd === true ? true : undefined);
  keepOrDrop(record, "ownerId", isText(record.ownerId) && record.ownerId !== "" ? record.ownerId : undefined);
  keepOrDrop(record, "share", readShare(record.share));
  keepOrDrop(record, "sharedWith", readSharedWith(record.sharedWith));
  return record as unknown as Task;
}

/** Every field of any object, each taking its default when malformed; never throws, and leaves the object as it was. */
export function normalizeTask(input: unknown): Task {
  if (typeof input !== "object" || input === null) return adoptTask({});
  const record = input as Record<string, unknown>;
  return adoptTask({ ...record, tags: Array.isArray(record.tags) ? record.tags.slice() : record.tags });
}

/** The tasks of a list just parsed, which are the list's own: each record becomes its task in place. */
export function normalizeTasks(list: unknown): Task[] {
  if (!Array.isArray(list)) return [];
  for (let index = 0; index < list.length; index += 1) {
    const record: unknown = list[index];
    list[index] =
      typeof record === "object" && record !== null && !Array.isArray(record)
        ? adoptTask(record as Record<string, unknown>)
        : adoptTask({});
  }
  return list as Task[];
}

/** The record `task_save` takes: the normalised task without the fields only views use. */
export function serializeTaskForSave(task: Task): Record<string, unknown> {
  const normalized = normalizeTask(task);
  const form: Record<string, unknown> = {};
  for (const field of SAVE_FIELDS) {
    const value = normalized[field];
    if (value !== undefined && value !== null) form[field] = value;
  }
  return form;
}

function newTaskId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `t-${Date.now()}-${random}`;
}

export function makeTask(partial: Partial<Task> = {}): Task {
  const now = Date.now();
  return normalizeTask({
    id: newTaskId(),
    title: "",
    description: "",
    status: "todo",
    energyLevel: "medium",
    estimatedMinutes: null,
    createdAt: now,
    updatedAt: now,
    tags: [],
    ...partial,
  });
}

/** A new task with the source's content; status, parent, recurrence, reminders and sharing stay behind. */
export function duplicateTask(source: Task, overrides: Partial<Task> = {}): Task {
  return makeTask({
    title: source.title,
    description: source.description,
    categoryId: source.categoryId,
    energyLevel: source.energyLevel,
    estimatedMinutes: source.estimatedMinutes,
    tags: [...source.tags],
    scheduleFlexibility: source.scheduleFlexibility,
    allowedInBlockingZones: source.allowedInBlockingZones,
    autoCompleteOnEnd: source.autoCompleteOnEnd,
    ...overrides,
  });
}

export const scheduleOf = (task: Task): Schedule | null => parseSchedule(task.scheduledStart);
export const dateOf = (task: Task): string | undefined => scheduleOf(task)?.date;
export const timeOf = (task: Task): string | undefined => scheduleOf(task)?.time;
export const displayDateOf = (task: Task): string | undefined => task.occurrenceDate ?? dateOf(task);

/** The moment the task is due: a dated task at 23:59, a timed one at its end (30 minutes without an estimate). */
export const taskDeadline = (task: Task): number | null => deadlineOf(task, scheduleOf(task));

/** The deadline of the task's schedule, already read (a schedule is read once per task where many are). */
export function deadlineOf(task: Task, schedule: Schedule | null): number | null {
  if (!schedule) return null;
  const [year, month, day] = schedule.date.split("-").map(Number);
  if (!year || !month || !day) return null;
  if (!schedule.time) return localInstant(schedule.date, 23 * 60 + 59);
  const duration = normalizeEstimate(task.estimatedMinutes) ?? 30;
  return localInstant(schedule.date, minutesOf(schedule.time) + duration);
}

export const todayKey = (now = Date.now()) => localDayKey(now);

/** Calendar days from today to the date; null for a date that does not read. */
export function dayOffset(date: string, now = Date.now()): number | null {
  return daysBetween(todayKey(now), date);
}

/**
 * Whether the task's deadline has passed while it is still open. A caller asking of many tasks
 * may give today's key as well: a task dated later is then known not to be due yet without
 * building its deadline (which falls on that later day or after it).
 */
export function isOverdue(
  task: Task,
  now = Date.now(),
  today?: string,
  deadline: (task: Task, schedule: Schedule) => number | null = deadlineOf,
): boolean {
  const schedule = scheduleIfOpen(task);
  if (!schedule || (today !== undefined && schedule.date > today)) return false;
  const due = deadline(task, schedule);
  if (due !== null) return due < now;
  return schedule.date < todayKey(now);
}

/** The schedule of a task that can be overdue (open, dated, its occurrence not completed); null for any other. */
function scheduleIfOpen(task: Task): Schedule | null {
  if (task.status === "done") return null;
  const schedule = scheduleOf(task);
  if (!schedule) return null;
  const shownOn = task.occurrenceDate ?? schedule.date;
  if (task.recurrence && task.recurrence.completions.some((entry) => entry.date === shownOn)) return null;
  return schedule;
}

/**
 * Deadlines of many tasks, each distinct one built once: building one takes the zone's
 * calendar rules, most of an overdue check's cost, and a collection's dated tasks share few
 * days and times.
 */
function sharedDeadlines(): (task: Task, schedule: Schedule) => number | null {
  const deadlines = new Map<string, number | null>();
  return (task, schedule) => {
    const key = schedule.time ? `${schedule.date}T${schedule.time}/${normalizeEstimate(task.estimatedMinutes) ?? 30}` : schedule.date;
    let due = deadlines.get(key);
    if (due === undefined) {
      due = deadlineOf(task, schedule);
      deadlines.set(key, due);
    }
    return due;
  };
}

/** `isOverdue` of many tasks at one moment. */
export function overdueAt(now: number, today = todayKey(now)): (task: Task) => boolean {
  const deadline = sharedDeadlines();
  return (task) => isOverdue(task, now, today, deadline);
}

/**
 * The last moment at which the tasks overdue at `now` are still the only ones: the earliest
 * deadline yet to pass among those that can be overdue (Infinity when none is to pass). An
 * unchanged task stays overdue once it is, so till then the same tasks are. `now` itself
 * when a task's deadline does not read (it is overdue from a midnight on).
 */
export function overdueStandsUntil(tasks: readonly Task[], now: number): number {
  const deadline = sharedDeadlines();
  let until = Infinity;
  for (const task of tasks) {
    const schedule = scheduleIfOpen(task);
    if (!schedule) continue;
    const due = deadline(task, schedule);
    if (due === null) return now;
    if (due >= now && due < until) until = due;
  }
  return until;
}

export interface ScheduleKeys {
  deadline: number | null;
  date: string | undefined;
}

/** The schedule order over keys read beforehand: deadlines, else dates, dated first. */
export function compareScheduleKeys(a: ScheduleKeys, b: ScheduleKeys): number {
  if (a.deadline !== null && b.deadline !== null) return a.deadline - b.deadline;
  if (a.date && b.date) return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
  if (a.date) return -1;
  if (b.date) return 1;
  return 0;
}

export function compareBySchedule(a: Task, b: Task): number {
  return compareScheduleKeys({ deadline: taskDeadline(a), date: dateOf(a) }, { deadline: taskDeadline(b), date: dateOf(b) });
}

export function deadlineLabel(date: string | undefined, now = Date.now()): string {
  if (!date) return t("tasks:deadline.none");
  const offset = dayOffset(date, now);
  if (offset === null) return date;
  return relativeDayLabel(offset) ?? formatDate(date);
}

/** A "HH:MM" time in the reader's clock style. */
export function timeLabel(time: string): string {
  const [hours, minutes] = time.split(":").map(Number);
  if (!Number.isFinite(hours) || !Number.isFinite(minutes)) return time;
  return formatTime(new Date(2000, 0, 1, hours, minutes));
}

export { isSharedByMe, isSharedWithMe } from "../sharing/shareRecords";

export const shareLabel = (task: Task) => shareRecordLabel(task, "tasks:misc");

export const statusLabel = (status: TaskStatus) => t(`tasks:status.${status}`);
export const energyLabel = (energy: EnergyLevel) => t(`tasks:energy.${energy}`);
