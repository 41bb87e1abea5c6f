// What the quick window's strip shows of the tasks, and how it gets there. The main
// window keeps the tasks; the quick window's page waits beside it in the same web
// process, so a list of its own would parse and hold the whole collection a second
// time for three figures. It asks the main window instead, which answers from the
// tasks it holds and again after every change of them.
import { useEffect, useState } from "react";
import { emit, logFailure } from "../bridge/commands";
import { subscribeCrossWindow } from "../bridge/subscription";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import type { TaskSummary } from "../bridge/eventTable";
import { isOverdue, taskDeadline, type Task } from "./taskRecord";
import { currentTasks, listTasks, onTasksChanged, tasksStore } from "./taskStore";

export type { TaskSummary };

export function summarizeTasks(tasks: readonly Task[], now = Date.now()): TaskSummary {
  let openCount = 0;
  let overdueCount = 0;
  let earliest: Task | null = null;
  let earliestDue = Infinity;
  for (const task of tasks) {
    if (task.status === "done") continue;
    openCount += 1;
    if (isOverdue(task, now)) overdueCount += 1;
    const due = taskDeadline(task);
    if (due !== null && due < earliestDue) {
      earliest = task;
      earliestDue = due;
    }
  }
  return { openCount, overdueCount, earliest: earliest ? { due: earliestDue, overdue: isOverdue(earliest, now) } : null };
}

/**
 * The main window's side: once another window has asked, the summary of this window's tasks
 * goes out at once and after every change of them (edited here, listed again after a notice,
 * or a new session's). Returns what stops it.
 */
export function shareTaskSummary(onSessionChanged: (handler: () => void) => () => void): () => void {
  let wanted = false;
  let latest = 0;
  const send = (tasks: Promise<Task[]>) => {
    const mine = (latest += 1);
    tasks.then(
      (listed) => {
        if (mine === latest) logFailure(emit("zintra://tasks-summary", summarizeTasks(listed)), "send the tasks summary");
      },
      () => {},
    );
  };
  const stops = [
    subscribeCrossWindow("zintra://tasks-summary-wanted", () => {
      wanted = true;
      send(currentTasks());
    }),
    onTasksChanged((tasks) => {
      if (wanted) send(Promise.resolve(tasks));
    }),
    // While views keep the store live, it lists again itself and the change above follows.
    onWorkspaceChanged("tasks", () => {
      if (wanted && !tasksStore.live()) send(listTasks());
    }),
    onSessionChanged(() => {
      if (wanted) send(listTasks());
    }),
  ];
  return () => stops.forEach((stop) => stop());
}

/**
 * Another window's side: the main window's summary, asked for each time `askedAt` moves while
 * `wanted` holds (the quick window asks at every show); null until the first answer comes.
 */
export function useSharedTaskSummary(wanted: boolean, askedAt: number): TaskSummary | null {
  const [summary, setSummary] = useState<TaskSummary | null>(null);
  useEffect(() => (wanted ? subscribeCrossWindow("zintra://tasks-summary", setSummary) : undefined), [wanted]);
  useEffect(() => {
    if (wanted) logFailure(emit("zintra://tasks-summary-wanted", null), "ask for the tasks summary");
  }, [wanted, askedAt]);
  return summary;
}
