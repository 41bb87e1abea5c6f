// Repeating tasks: a series is stored once; views expand it into occurrences
// for the days they show and turn edits of one occurrence into edits of the
// series. All dates are local calendar dates.
import { weekdayName } from "../appearance/format";
import { t } from "../appearance/i18n";
import { addDays, dayParts, daysBetween, mondayOf, weekdayOf } from "./calendarDays";
import { atLeastOne, normalizeDateList, type Recurrence } from "./recurrenceRecord";
import { formatSchedule, parseSchedule } from "./schedule";
import { dateOf, displayDateOf, makeTask, timeOf, todayKey, type Task, type TaskReminders } from "./taskRecord";

export type { Completion, Frequency, Recurrence } from "./recurrenceRecord";

const SEARCH_LIMIT_DAYS = 5_000;

export function occursOn(recurrence: Recurrence, anchor: string, day: string): boolean {
  const step = atLeastOne(recurrence.interval);
  const days = daysBetween(anchor, day);
  if (days === null || days < 0) return false;
  if (recurrence.until !== null && day > recurrence.until) return false;
  if (recurrence.excludedDates.includes(day)) return false;
  const a = dayParts(anchor)!;
  const d = dayParts(day)!;
  switch (recurrence.frequency) {
    case "daily":
      return days % step === 0;
    case "weekly": {
      const weeks = Math.floor(daysBetween(mondayOf(anchor), mondayOf(day))! / 7);
      if (weeks % step !== 0) return false;
      const weekdays = recurrence.weekdays ?? [];
      return weekdays.length > 0 ? weekdays.includes(weekdayOf(day)) : weekdayOf(day) === weekdayOf(anchor);
    }
    case "yearly": {
      const years = d.year - a.year;
      return years >= 0 && years % step === 0 && d.month === a.month && d.day === a.day;
    }
    case "monthly": {
      const months = (d.year - a.year) * 12 + (d.month - a.month);
      return months >= 0 && months % step === 0 && d.day === (recurrence.monthDay ?? a.day);
    }
  }
}

/** The task as shown on one day of its series. */
export function occurrenceOf(task: Task, date: string): Task {
  const time = timeOf(task);
  return {
    ...task,
    scheduledStart: time ? `${date}T${time}` : date,
    occurrenceDate: date,
    seriesScheduledStart: task.scheduledStart,
  };
}

export function isOccurrenceCompleted(task: Task, date?: string): boolean {
  if (!task.recurrence) return false;
  // Read only for a series: every window asks this of each task it shows.
  const day = date ?? displayDateOf(task);
  return !!day && task.recurrence.completions.some((entry) => entry.date === day);
}

export function expandOccurrences(
  tasks: readonly Task[],
  first: string,
  last: string,
  options: { includeCompleted?: boolean } = {},
): Task[] {
  const result: Task[] = [];
  for (const task of tasks) {
    if (!task.recurrence) {
      const date = displayDateOf(task);
      if (date && date >= first && date <= last) result.push(task);
      continue;
    }
    if (task.status === "done") continue;
    const anchor = dateOf(task);
    if (!anchor) continue;
    for (let day = anchor > first ? anchor : first; day <= last; day = addDays(day, 1)) {
      if (!occursOn(task.recurrence, anchor, day)) continue;
      if (!options.includeCompleted && isOccurrenceCompleted(task, day)) continue;
      result.push(occurrenceOf(task, day));
    }
  }
  return result;
}

export const occurrencesOn = (tasks: readonly Task[], date: string) => expandOccurrences(tasks, date, date);

export function occurrenceDatesBetween(recurrence: Recurrence, anchor: string, last: string): string[] {
  const dates: string[] = [];
  let day = anchor;
  for (let checked = 0; checked < SEARCH_LIMIT_DAYS && day <= last; checked += 1, day = addDays(day, 1)) {
    if (occursOn(recurrence, anchor, day)) dates.push(day);
  }
  return dates;
}

/** The period a date belongs to: its year, month, week (its Monday) or the day itself. */
export function periodKey(recurrence: Recurrence, date: string): string {
  switch (recurrence.frequency) {
    case "yearly":
      return date.slice(0, 4);
    case "monthly":
      return date.slice(0, 7);
    case "weekly":
      return mondayOf(date);
    default:
      return date;
  }
}

export interface PeriodProgress {
  periodKey: string;
  count: number;
  targetCount: number;
  complete: boolean;
}

export function periodProgress(task: Task, date = displayDateOf(task)): PeriodProgress | null {
  if (!task.recurrence || !date) return null;
  const recurrence = task.recurrence;
  const key = periodKey(recurrence, date);
  const count = recurrence.completions.filter((entry) => periodKey(recurrence, entry.date) === key).length;
  const targetCount = atLeastOne(recurrence.targetCount);
  return { periodKey: key, count, targetCount, complete: count >= targetCount };
}

export function missedDates(task: Task, today = todayKey()): string[] {
  const anchor = dateOf(task);
  if (!task.recurrence || !anchor) return [];
  const done = new Set(task.recurrence.completions.map((entry) => entry.date));
  return occurrenceDatesBetween(task.recurrence, anchor, today).filter((date) => date < today && !done.has(date));
}

export interface RecurrenceSummary {
  anchorDate: string;
  completedCount: number;
  missedCount: number;
  missedDates: string[];
  currentComplete: boolean;
  currentPeriodKey: string;
  currentCount: number;
  currentTargetCount: number;
  lastCompletedAt: number | null;
  lastCompletedOccurrenceDate: string | null;
}

export function recurrenceSummary(task: Task, today = todayKey()): RecurrenceSummary | null {
  if (!task.recurrence) return null;
  const missed = missedDates(task, today);
  const current = periodProgress(task, today)!;
  let last: { date: string; completedAt: number } | null = null;
  for (const entry of task.recurrence.completions) if (!last || entry.completedAt > last.completedAt) last = entry;
  return {
    anchorDate: dateOf(task) ?? today,
    completedCount: task.recurrence.completions.length,
    missedCount: missed.length,
    missedDates: missed,
    currentComplete: current.complete,
    currentPeriodKey: current.periodKey,
    currentCount: current.count,
    currentTargetCount: current.targetCount,
    lastCompletedAt: last?.completedAt ?? null,
    lastCompletedOccurrenceDate: last?.date ?? null,
  };
}

export function completeOccurrencePatch(task: Task, date = displayDateOf(task), now = Date.now()): Partial<Task> {
  if (!task.recurrence || !date) return { status: "done" };
  const recurrence = task.recurrence;
  const completions = recurrence.completions.some((entry) => entry.date === date)
    ? recurrence.completions
    : [...recurrence.completions, { date, completedAt: now }];
  return { recurrence: { ...recurrence, targetCount: atLeastOne(recurrence.targetCount), completions } };
}

export function reopenOccurrencePatch(task: Task, date = displayDateOf(task)): Partial<Task> {
  if (!task.recurrence || !date) return { status: "todo" };
  const recurrence = task.recurrence;
  return { recurrence: { ...recurrence, completions: recurrence.completions.filter((entry) => entry.date !== date) } };
}

/** Leaves the date out of the series: deleting "this occurrence" everywhere. */
export function skipOccurrencePatch(task: Task, date = displayDateOf(task)): Partial<Task> {
  if (!task.recurrence || !date) return {};
  const recurrence = task.recurrence;
  return {
    recurrence: {
      ...recurrence,
      excludedDates: normalizeDateList([...recurrence.excludedDates, date]),
      completions: recurrence.completions.filter((entry) => entry.date !== date),
    },
  };
}

/** The series patch for moving or re-timing one occurrence. */
export function moveOccurrencePatch(occurrence: Task, patch: Partial<Task>): Partial<Task> {
  const recurrence = occurrence.recurrence;
  const moved = parseSchedule(patch.scheduledStart);
  const series = parseSchedule(occurrence.seriesScheduledStart ?? occurrence.scheduledStart);
  if (!recurrence || !occurrence.occurrenceDate || !moved || !series) return patch;
  const shift = daysBetween(occurrence.occurrenceDate, moved.date) ?? 0;
  let seriesDate = series.date;
  let changed: Recurrence | null = null;
  if (shift !== 0) {
    if (recurrence.frequency === "weekly" && recurrence.weekdays?.length) {
      const from = weekdayOf(occurrence.occurrenceDate);
      const weekdays = [...new Set(recurrence.weekdays.map((day) => (day === from ? weekdayOf(moved.date) : day)))].sort((a, b) => a - b);
      changed = { ...recurrence, weekdays };
    } else if (recurrence.frequency === "monthly") {
      changed = { ...recurrence, monthDay: dayParts(moved.date)!.day };
    } else {
      seriesDate = addDays(seriesDate, shift);
    }
    if (seriesDate > moved.date) seriesDate = moved.date;
  }
  const result: Partial<Task> = { ...patch, scheduledStart: formatSchedule({ date: seriesDate, time: moved.time }) };
  if (changed) result.recurrence = changed;
  return result;
}

export interface SeriesSplit {
  originalPatch: Partial<Task>;
  futureTask: Task;
}

/**
 * "Only future occurrences": the old series ends the day before, a new one
 * starts on the date and keeps the series' end, so the two together occur on
 * the days the one did.
 */
export function splitSeries(task: Task, from: string): SeriesSplit | null {
  const recurrence = task.recurrence;
  const series = parseSchedule(task.seriesScheduledStart ?? task.scheduledStart);
  if (!recurrence || !series || from <= series.date) return null;
  const before = (date: string) => date < from;
  const originalPatch: Partial<Task> = {
    recurrence: {
      ...recurrence,
      until: addDays(from, -1),
      completions: recurrence.completions.filter((entry) => before(entry.date)),
      excludedDates: recurrence.excludedDates.filter(before),
    },
  };
  const futureTask = makeTask({
    title: task.title,
    description: task.description,
    status: task.status,
    categoryId: task.categoryId,
    parentId: task.parentId,
    energyLevel: task.energyLevel,
    estimatedMinutes: task.estimatedMinutes,
    scheduleFlexibility: task.scheduleFlexibility,
    reminders: task.reminders ? { ...task.reminders, leadMinutes: task.reminders.leadMinutes?.slice() ?? null } : undefined,
    allowedInBlockingZones: task.allowedInBlockingZones,
    autoCompleteOnEnd: task.autoCompleteOnEnd,
    tags: [...task.tags],
    scheduledStart: formatSchedule({ date: from, time: series.time }),
    recurrence: {
      ...recurrence,
      completions: recurrence.completions.filter((entry) => !before(entry.date)),
      excludedDates: recurrence.excludedDates.filter((date) => !before(date)),
    },
  });
  return { originalPatch, futureTask };
}

export function nextOccurrence(task: Task, from = todayKey()): string | null {
  const anchor = dateOf(task);
  if (!task.recurrence || !anchor) return null;
  let day = anchor > from ? anchor : from;
  for (let checked = 0; checked < SEARCH_LIMIT_DAYS; checked += 1, day = addDays(day, 1)) {
    if (occursOn(task.recurrence, anchor, day)) return day;
  }
  return null;
}

export function defaultRecurrence(task: Task, today = todayKey()): Recurrence {
  return {
    frequency: "weekly",
    interval: 1,
    weekdays: [weekdayOf(displayDateOf(task) ?? today)],
    targetCount: 1,
    completions: [],
    until: null,
    excludedDates: [],
  };
}

export const defaultReminders = (): TaskReminders => ({ leadMinutes: null, escalateEveryMinutes: null, style: null });

/** The check box of every task row and calendar block. */
export function toggleTaskCompletion(task: Task, now = Date.now()): Partial<Task> {
  if (task.recurrence && task.status !== "done") {
    return isOccurrenceCompleted(task) ? reopenOccurrencePatch(task) : completeOccurrencePatch(task, undefined, now);
  }
  return { status: task.status === "done" ? "todo" : "done" };
}

export function recurrenceLabel(recurrence: Recurrence | undefined): string {
  if (!recurrence) return "";
  const interval = atLeastOne(recurrence.interval);
  const unit = t(`tasks:repeat.unit.${recurrence.frequency}`, { count: interval });
  let text = "";
  if (atLeastOne(recurrence.targetCount) > 1) text += `${recurrence.targetCount}x `;
  text += interval > 1 ? t("tasks:repeat.everyN", { count: interval, unit }) : t("tasks:repeat.every", { unit });
  if (recurrence.frequency === "monthly" && recurrence.monthDay) text += t("tasks:repeat.onDay", { day: recurrence.monthDay });
  if (recurrence.frequency === "weekly" && recurrence.weekdays?.length) {
    text += t("tasks:repeat.onDays", { days: recurrence.weekdays.map((day) => weekdayName(day, "short")).join(", ") });
  }
  return text;
}
