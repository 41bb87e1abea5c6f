// Which tasks a window of the Tasks page shows, how they are filtered, sorted,
// grouped by day and gathered into lists, and when one task may be nested
// under another. Tasks form two levels: a list and its steps.
import { relativeDayLabel, weekdayName } from "../appearance/format";
import { t } from "../appearance/i18n";
import { addDays, daysBetween, weekdayOf } from "./calendarDays";
import { expandOccurrences, isOccurrenceCompleted } from "./recurrence";
import { compareScheduleKeys, dateOf, displayDateOf, isOverdue, taskDeadline, todayKey, type Task, type TaskStatus } from "./taskRecord";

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
  if (view === "overdue") return tasks.filter((task) => task.status !== "done" && isOverdue(task, now));
  if (view === "inbox") return tasks.filter((task) => !dateOf(task) && !task.recurrence);
  const today = todayKey(now);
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

export function sortTasks(tasks: readonly Task[], sort: TaskSort): Task[] {
  // Each task's keys are read once: a schedule comparison parses texts and builds dates.
  const keyed = tasks.map((task) => ({ task, closed: isClosed(task), deadline: taskDeadline(task), date: dateOf(task) }));
  keyed.sort((a, b) => {
    const closed = Number(a.closed) - Number(b.closed);
    if (closed !== 0) return closed;
    const newerFirst = b.task.createdAt - a.task.createdAt;
    if (sort !== "due") return newerFirst;
    return compareScheduleKeys(a, b) || newerFirst;
  });
  return keyed.map((entry) => entry.task);
}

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

export function topLevelWithSteps(tasks: readonly Task[]): TaskWithSubtasks[] {
  const ids = new Set(tasks.map((task) => task.id));
  const steps = new Map<string, Task[]>();
  for (const task of tasks) {
    if (task.parentId && ids.has(task.parentId) && task.parentId !== task.id) {
      steps.set(task.parentId, [...(steps.get(task.parentId) ?? []), task]);
    }
  }
  return tasks
    .filter((task) => !(task.parentId && ids.has(task.parentId) && task.parentId !== task.id))
    .map((task) => ({ task, subtasks: steps.get(task.id) ?? NO_STEPS }));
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

export function listIds(tasks: readonly Task[]): string[] {
  const index = stepIndex(tasks);
  return tasks.filter((task) => !task.parentId && index.has(task.id)).map((task) => task.id);
}
export const listCount = (tasks: readonly Task[]) => listIds(tasks).length;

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

/** What a caller may already hold of `all`: its step index and its tasks by id. */
export interface KnownTasks {
  index: ReadonlyMap<string, Task[]>;
  byId: ReadonlyMap<string, Task>;
}

export function groupForDisplay(visible: readonly Task[], all: readonly Task[], sort?: TaskSort, known?: KnownTasks): GroupedWindow {
  const index = known?.index ?? stepIndex(all);
  const byId = known?.byId ?? new Map(all.map((task) => [task.id, task]));
  const visibleById = new Map(visible.map((task) => [task.id, task]));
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
