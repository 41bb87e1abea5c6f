// The Tasks entry's badge: open tasks scheduled for today.
import { useMemo } from "react";
import { toDayKey } from "../appearance/format";
import { useTasks } from "../tasks/taskStore";

function scheduledDay(task: Record<string, unknown>): string | null {
  for (const key of ["scheduledStart", "scheduleDate", "dueDate"]) {
    const value = task[key];
    if (typeof value === "string" && /^\d{4}-\d{2}-\d{2}/.test(value)) return value.slice(0, 10);
  }
  return null;
}

export function countTasksDueToday(tasks: unknown, today = toDayKey(new Date())): number {
  if (!Array.isArray(tasks)) return 0;
  return tasks.filter((task) => {
    if (typeof task !== "object" || task === null) return false;
    const record = task as Record<string, unknown>;
    return record.status !== "done" && scheduledDay(record) === today;
  }).length;
}

/** Open tasks scheduled for today, from the shared tasks store; 0 until the tasks are loaded. */
export function useTasksDueToday(): number {
  const { items } = useTasks();
  const today = toDayKey(new Date());
  // The sidebar renders again for much else than the tasks (the page shown, the clock, the
  // other lists of the start): counted once per list and day, not at each of them.
  return useMemo(() => countTasksDueToday(items, today), [items, today]);
}
