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
  const byId = useMemo(() => new Map(tasks.map((task) => [task.id, task])), [tasks]);
  const effectiveById = useMemo(
    () => (effective === tasks ? byId : new Map(effective.map((task) => [task.id, task]))),
    [effective, tasks, byId],
  );
  const steps = useMemo(() => stepIndex(effective), [effective]);
  const overdueCount = useMemo(() => tasksInView(effective, "overdue", {}, now).length, [effective, now]);
  const effectiveView: TaskView = view === "overdue" && overdueCount === 0 ? "inbox" : view;
  const dateView = effectiveView === "lists" ? "today" : effectiveView;
  const inWindow = useMemo(() => tasksInView(effective, dateView, { includeCompletedOccurrences: true }, now), [effective, dateView, now]);
  const secondary = hasSecondaryFilters(filters.status, filters.category, filters.tag);
  const tags = useMemo(() => [...new Set(effective.flatMap((task) => task.tags))].sort(), [effective]);

  const shown = useMemo(() => {
    return sortTasks(filterTasks(inWindow, filters.status, filters.category, filters.tag), filters.sort);
  }, [inWindow, filters.status, filters.category, filters.tag, filters.sort]);

  const { closed, open } = useMemo(() => {
    const closedTop = shown.filter((task) => isClosed(task) && !(task.parentId && byId.has(task.parentId)) && !steps.has(task.id));
    const closedIds = new Set(closedTop.map((task) => task.id));
    return { closed: closedTop, open: shown.filter((task) => !closedIds.has(task.id)) };
  }, [shown, byId, steps]);

  const grouped = useMemo(
    () =>
      effectiveView === "week" || effectiveView === "lists"
        ? null
        : groupForDisplay(open, effective, filters.sort, { index: steps, byId: effectiveById }),
    [effectiveView, open, effective, filters.sort, steps, effectiveById],
  );
  return { effective, byId, steps, overdueCount, effectiveView, inWindow, secondary, tags, closed, open, grouped };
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
