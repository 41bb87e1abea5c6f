// What the Tasks page's window shows: the tasks as this user sees them (their
// own overlays on shared ones), the window's open and closed rows, and its lists.
import { useEffect, useMemo } from "react";
import { applyOverlay, type TaskOverlay } from "../overlays";
import type { Task } from "../taskRecord";
import {
  filterTasks,
  groupForDisplay,
  hasSecondaryFilters,
  isClosed,
  listCount,
  listsAmong,
  sortTasks,
  stepIndex,
  tasksInView,
  type TaskView,
} from "../taskWindows";
import type { FilterState } from "./TaskFilters";

export function useTaskWindow(
  tasks: Task[],
  overlays: ReadonlyMap<string, TaskOverlay>,
  view: TaskView,
  filters: FilterState,
  now: number,
) {
  const effective = useMemo(() => (overlays.size === 0 ? tasks : tasks.map((task) => applyOverlay(task, overlays))), [tasks, overlays]);
  // Any task by id is asked for one at a time (the open one, the one to delete): the index
  // of the whole collection waits for the first such question.
  const byId = useMemo(() => lazyIndex(tasks), [tasks]);
  const steps = useMemo(() => stepIndex(effective), [effective]);
  const lists = useMemo(() => listsAmong(effective), [effective]);
  const listTotal = useMemo(() => listCount(effective, steps), [effective, steps]);
  const overdueCount = useMemo(() => tasksInView(effective, "overdue", {}, now).length, [effective, now]);
  const effectiveView: TaskView = view === "overdue" && overdueCount === 0 ? "inbox" : view;
  const dateView = effectiveView === "lists" ? "today" : effectiveView;
  const inWindow = useMemo(() => tasksInView(effective, dateView, { includeCompletedOccurrences: true }, now), [effective, dateView, now]);
  const secondary = hasSecondaryFilters(filters.status, filters.category, filters.tag);
  // Asked for only once the filters open: the first paint of many tasks is spared a pass over all of them.
  const tags = useMemo(() => once(() => tagsOf(effective)), [effective]);

  const shown = useMemo(() => {
    return sortTasks(filterTasks(inWindow, filters.status, filters.category, filters.tag), filters.sort);
  }, [inWindow, filters.status, filters.category, filters.tag, filters.sort]);

  const { closed, open } = useMemo(() => splitClosed(shown, steps, lists), [shown, steps, lists]);

  const grouped = useMemo(
    () =>
      effectiveView === "week" || effectiveView === "lists"
        ? null
        : groupForDisplay(open, effective, filters.sort, { index: steps, lists }),
    [effectiveView, open, effective, filters.sort, steps, lists],
  );
  return { effective, byId, steps, listTotal, overdueCount, effectiveView, inWindow, secondary, tags, closed, open, grouped };
}

/**
 * The closed section holds the closed tasks that stand alone: neither a step whose list is
 * among the tasks nor a list itself (those close with their list). An id the closed section
 * holds is shown nowhere else.
 */
function splitClosed(shown: readonly Task[], steps: ReadonlyMap<string, Task[]>, lists: ReadonlyMap<string, Task>) {
  const closed: Task[] = [];
  const open: Task[] = [];
  let closedIds: Set<string> | null = null;
  for (const task of shown) {
    const isStep = !!task.parentId && (task.parentId === task.id || lists.has(task.parentId));
    if (isClosed(task) && !isStep && !steps.has(task.id)) {
      closed.push(task);
      (closedIds ??= new Set()).add(task.id);
    } else open.push(task);
  }
  return { closed, open: closedIds ? open.filter((task) => !closedIds.has(task.id)) : open };
}

function tagsOf(tasks: readonly Task[]): string[] {
  const tags = new Set<string>();
  for (const task of tasks) {
    for (const tag of task.tags) tags.add(tag);
  }
  return [...tags].sort();
}

function once<T>(compute: () => T): () => T {
  let value: { computed: T } | null = null;
  return () => (value ??= { computed: compute() }).computed;
}

function lazyIndex(tasks: readonly Task[]): { get(id: string): Task | undefined } {
  let index: Map<string, Task> | null = null;
  return { get: (id) => (index ??= new Map(tasks.map((task) => [task.id, task]))).get(id) };
}

/** Ctrl+N opens the composer while the page is on screen. */
export function useNewTaskShortcut(visible: boolean, openComposer: () => void): void {
  useEffect(() => {
    if (!visible) return;
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "n") {
        event.preventDefault();
        openComposer();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [visible]);
}
