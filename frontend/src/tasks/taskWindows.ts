// Which tasks a window of the Tasks page shows, how they are filtered, sorted,
// grouped by day and gathered into lists, and when one task may be nested
// under another. Tasks form two levels: a list and its steps.
import { relativeDayLabel, weekdayName } from "../appearance/format";
import { t } from "../appearance/i18n";
import { addDays, daysBetween, weekdayOf } from "./calendarDays";
import { expandOccurrences, isOccurrenceCompleted } from "./recurrence";
import {
  compareScheduleKeys,
  dateOf,
  deadlineOf,
  displayDateOf,
  overdueAt,
  scheduleOf,
  todayKey,
  type Task,
  type TaskStatus,
} from "./taskRecord";

export type DateView = "inbox" | "today" | "week" | "overdue";
export type TaskView = DateView | "lists";
export type StatusFilter = "all" | "todo" | "done";
export type TaskSort = "due" | "created";

export const isClosed = (task: Task) => task.status === "done" || isOccurrenceCompleted(task);
export const isDateView = (view: TaskView): view is DateView => view !== "lists";
export const isWeekView = (view: TaskView) => view === "week";

export function tasksInView(
  tasks: readonly Task[],
  view: DateView,
  options: { includeCompletedOccurrences?: boolean } = {},
  now = Date.now(),
): Task[] {
  const today = todayKey(now);
  if (view === "overdue") return tasks.filter(overdueAt(now, today));
  if (view === "inbox") return tasks.filter((task) => !dateOf(task) && !task.recurrence);
  const last = view === "today" ? today : addDays(today, (7 - weekdayOf(today)) % 7);
  const shown = expandOccurrences(
    tasks.filter((task) => task.recurrence || dateOf(task)),
    today,
    last,
    { includeCompleted: options.includeCompletedOccurrences },
  );
  const order = new Map<string, number>();
  const merged: Task[] = [];
  for (const task of shown) {
    const at = order.get(task.id);
    if (at === undefined) {
      order.set(task.id, merged.length);
      merged.push(task);
    } else {
      merged[at] = task;
    }
  }
  return merged;
}

export function filterTasks(tasks: readonly Task[], status: StatusFilter, category: string, tag: string): Task[] {
  return tasks.filter((task) => {
    if (status === "todo" && isClosed(task)) return false;
    if (status === "done" && !isClosed(task)) return false;
    if (category !== "all" && (task.categoryId ?? "none") !== category) return false;
    if (tag !== "all" && !task.tags.includes(tag)) return false;
    return true;
  });
}

export const hasSecondaryFilters = (status: StatusFilter, category: string, tag: string) =>
  status !== "all" || category !== "all" || tag !== "all";

/**
 * Open tasks first, then by schedule (dated ones first) when sorted by due date, then newest
 * first; the sort is stable. Each part is sorted alone: a task's place among the dated ones
 * takes its schedule's keys (read once each: they parse texts and build dates), among the
 * rest only its creation.
 */
export function sortTasks(tasks: readonly Task[], sort: TaskSort): Task[] {
  const dated: { open: ScheduledTask[]; closed: ScheduledTask[] } = { open: [], closed: [] };
  const undated: { open: Task[]; closed: Task[] } = { open: [], closed: [] };
  for (const task of tasks) {
    const side = isClosed(task) ? "closed" : "open";
    const schedule = sort === "due" ? scheduleOf(task) : null;
    if (schedule) dated[side].push({ task, deadline: deadlineOf(task, schedule), date: schedule.date });
    else undated[side].push(task);
  }
  const bySchedule = (a: ScheduledTask, b: ScheduledTask) => compareScheduleKeys(a, b) || newerFirst(a.task, b.task);
  const inOrder = (side: "open" | "closed") =>
    dated[side]
      .sort(bySchedule)
      .map((entry) => entry.task)
      .concat(undated[side].sort(newerFirst));
  return inOrder("open").concat(inOrder("closed"));
}

interface ScheduledTask {
  task: Task;
  deadline: number | null;
  date: string;
}

const newerFirst = (a: Task, b: Task) => b.createdAt - a.createdAt;

export interface DayGroup {
  id: string;
  label: string;
  dayNumber?: string;
  items: Task[];
}

export function groupByDay(tasks: readonly Task[], now = Date.now()): DayGroup[] {
  const byDate = new Map<string, Task[]>();
  const undated: Task[] = [];
  for (const task of tasks) {
    const date = displayDateOf(task);
    if (!date) undated.push(task);
    else byDate.set(date, [...(byDate.get(date) ?? []), task]);
  }
  const today = todayKey(now);
  const groups: DayGroup[] = [...byDate.keys()].sort().map((date) => ({
    id: date,
    label: relativeDayLabel(daysBetween(today, date) ?? NaN) ?? weekdayName(weekdayOf(date)),
    dayNumber: String(Number(date.slice(8, 10))),
    items: byDate.get(date)!,
  }));
  if (undated.length > 0) groups.push({ id: "without-date", label: t("common:taskfilters.noDate"), items: undated });
  return groups;
}

export interface TaskWithSubtasks {
  task: Task;
  subtasks: Task[];
}

/** One shared empty list, so that rows without steps keep their properties from render to render. */
const NO_STEPS: Task[] = [];

export const topLevelWithSteps = (tasks: readonly Task[]): TaskWithSubtasks[] => withStepsUnder(tasks, listsAmong(tasks));

/** `topLevelWithSteps`, drawn a slice at a time: tasks among which none is a list stand as they are. */
export function topLevelRows(tasks: readonly Task[]): { length: number; slice(end: number): TaskWithSubtasks[] } {
  const lists = listsAmong(tasks);
  if (lists.size === 0) return { length: tasks.length, slice: (end) => tasks.slice(0, end).map((task) => ({ task, subtasks: NO_STEPS })) };
  const rows = withStepsUnder(tasks, lists);
  return { length: rows.length, slice: (end) => rows.slice(0, end) };
}

function withStepsUnder(tasks: readonly Task[], lists: ReadonlyMap<string, Task>): TaskWithSubtasks[] {
  const isStep = (task: Task) => !!task.parentId && task.parentId !== task.id && lists.has(task.parentId);
  const steps = new Map<string, Task[]>();
  for (const task of tasks) {
    if (isStep(task)) steps.set(task.parentId!, [...(steps.get(task.parentId!) ?? []), task]);
  }
  return tasks.filter((task) => !isStep(task)).map((task) => ({ task, subtasks: steps.get(task.id) ?? NO_STEPS }));
}

/**
 * The tasks that another task (of `namers`) names as its list, by id; the last of an id wins,
 * as in an index of them all. Only these are ever looked up by a step, and they are few: an
 * index of every task would cost a whole collection's worth of entries.
 */
export function listsAmong(tasks: readonly Task[], namers: readonly Task[] = tasks): Map<string, Task> {
  const named = new Set<string>();
  for (const task of namers) {
    if (task.parentId && task.parentId !== task.id) named.add(task.parentId);
  }
  const lists = new Map<string, Task>();
  if (named.size === 0) return lists;
  for (const task of tasks) {
    if (named.has(task.id)) lists.set(task.id, task);
  }
  return lists;
}

const byCreatedThenId = (a: Task, b: Task) => a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/** Steps of every parent, oldest first; built once for lookups over a whole list. */
export function stepIndex(tasks: readonly Task[]): Map<string, Task[]> {
  const index = new Map<string, Task[]>();
  for (const task of tasks) {
    if (!task.parentId || task.parentId === task.id) continue;
    const steps = index.get(task.parentId);
    if (steps) steps.push(task);
    else index.set(task.parentId, [task]);
  }
  for (const steps of index.values()) steps.sort(byCreatedThenId);
  return index;
}

export const stepsOf = (tasks: readonly Task[], parentId: string) =>
  tasks.filter((task) => task.parentId === parentId && task.id !== parentId).sort(byCreatedThenId);
export const hasSteps = (tasks: readonly Task[], id: string) => tasks.some((task) => task.parentId === id && task.id !== id);
export const parentOf = (tasks: readonly Task[], task: Task) =>
  task.parentId ? tasks.find((other) => other.id === task.parentId) : undefined;

export interface Progress {
  done: number;
  total: number;
}

export const progressOf = (steps: readonly Task[]): Progress => ({ done: steps.filter(isClosed).length, total: steps.length });
export const progressText = (progress: Progress) => `${progress.done}/${progress.total}`;

/** The task and its steps: what deleting it removes. */
export const idsWithSteps = (tasks: readonly Task[], id: string) => [id, ...stepsOf(tasks, id).map((step) => step.id)];

export function listIds(tasks: readonly Task[], index: ReadonlyMap<string, Task[]> = stepIndex(tasks)): string[] {
  return tasks.filter((task) => !task.parentId && index.has(task.id)).map((task) => task.id);
}
export const listCount = (tasks: readonly Task[], index?: ReadonlyMap<string, Task[]>) => listIds(tasks, index).length;

export interface ListEntry {
  task: Task;
  steps: Task[];
  progress: Progress;
  openInScope: number;
  borrowed: boolean;
  complete: boolean;
}

function entryOf(task: Task, allSteps: Task[], shown: Task[], borrowed: boolean): ListEntry {
  const progress = progressOf(allSteps);
  return {
    task,
    steps: shown,
    progress,
    openInScope: shown.filter((step) => !isClosed(step)).length,
    borrowed,
    complete: isClosed(task) || (progress.total > 0 && progress.done === progress.total),
  };
}

export const listEntryFor = (task: Task, steps: Task[]) => entryOf(task, steps, steps, false);

export function allLists(tasks: readonly Task[]): ListEntry[] {
  const index = stepIndex(tasks);
  return tasks
    .filter((task) => !task.parentId && index.has(task.id))
    .sort((a, b) => b.createdAt - a.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0))
    .map((task) => listEntryFor(task, index.get(task.id)!));
}

export const listLastActivity = (entry: ListEntry) => Math.max(entry.task.updatedAt, ...entry.steps.map((step) => step.updatedAt));

export interface GroupedWindow {
  rows: Task[];
  lists: ListEntry[];
}

/** What a caller may already hold of `all`: its step index and its lists by id (`listsAmong`). */
export interface KnownTasks {
  index: ReadonlyMap<string, Task[]>;
  lists: ReadonlyMap<string, Task>;
}

export function groupForDisplay(visible: readonly Task[], all: readonly Task[], sort?: TaskSort, known?: KnownTasks): GroupedWindow {
  const index = known?.index ?? stepIndex(all);
  const byId = known?.lists ?? listsAmong(all, visible);
  // Only a list is looked up among the shown tasks: one with steps, or one a shown task names.
  const visibleById = listsAmong(visible);
  for (const task of visible) {
    if (index.has(task.id)) visibleById.set(task.id, task);
  }
  const entries = new Map<string, ListEntry>();
  const rows: Task[] = [];
  const entryFor = (list: Task): ListEntry => {
    let entry = entries.get(list.id);
    if (!entry) {
      const shownList = visibleById.get(list.id);
      const steps = index.get(list.id) ?? [];
      entry = entryOf(shownList ?? list, steps, shownList ? steps : [], !shownList);
      entries.set(list.id, entry);
    }
    return entry;
  };
  for (const task of visible) {
    if (index.has(task.id)) {
      entryFor(task);
      continue;
    }
    const parent = task.parentId ? byId.get(task.parentId) : undefined;
    if (parent && task.parentId !== task.id) {
      const entry = entryFor(parent);
      if (entry.borrowed) entry.steps.push(task);
      continue;
    }
    rows.push(task);
  }
  const lists = [...entries.values()].map((entry) => {
    const steps = sort ? sortTasks(entry.steps, sort) : entry.steps;
    return { ...entry, steps, openInScope: steps.filter((step) => !isClosed(step)).length };
  });
  return { rows, lists };
}

export interface CompleteListPlan {
  closing: boolean;
  steps: { id: string; status: TaskStatus }[];
  cycleListTask: boolean;
}

export function completeListPlan(entry: ListEntry, steps: readonly Task[]): CompleteListPlan {
  const closing = !entry.complete;
  return {
    closing,
    steps: steps.filter((step) => isClosed(step) !== closing).map((step) => ({ id: step.id, status: closing ? "done" : "todo" })),
    cycleListTask: isClosed(entry.task) !== closing,
  };
}

export type NestRefusal = "self" | "unknown" | "already-nested" | "drag-has-steps" | "target-is-step";
export type NestCheck = { ok: true; childId: string; parentId: string } | { ok: false; reason: NestRefusal };

export function checkNest(tasks: readonly Task[], draggedId: string, targetId: string): NestCheck {
  if (draggedId === targetId) return { ok: false, reason: "self" };
  const dragged = tasks.find((task) => task.id === draggedId);
  const target = tasks.find((task) => task.id === targetId);
  if (!dragged || !target) return { ok: false, reason: "unknown" };
  if (dragged.parentId === targetId) return { ok: false, reason: "already-nested" };
  if (hasSteps(tasks, draggedId)) return { ok: false, reason: "drag-has-steps" };
  if (target.parentId) return { ok: false, reason: "target-is-step" };
  return { ok: true, childId: draggedId, parentId: targetId };
}

export function nestRefusalText(reason: NestRefusal): string | null {
  if (reason === "drag-has-steps") return t("tasks:nesting.listCantBeStep");
  if (reason === "target-is-step") return t("tasks:nesting.stepsCanTHoldSteps");
  return null;
}
