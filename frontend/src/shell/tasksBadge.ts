// The Tasks entry's badge: open tasks scheduled for today.
import { useEffect, useState } from "react";
import { invoke } from "../bridge/commands";
import { CHANNELS, createChangeChannel } from "../bridge/changeChannel";
import { toDayKey } from "../appearance/format";

const tasksChannel = createChangeChannel<{ items?: unknown }>(CHANNELS.tasks);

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

export function useTasksDueToday(enabled: boolean): number {
  const [count, setCount] = useState(0);
  useEffect(() => {
    if (!enabled) return;
    let mounted = true;
    invoke("tasks_list").then(
      (tasks) => mounted && setCount(countTasksDueToday(tasks)),
      (error) => console.warn("[zintra] tasks badge failed:", error),
    );
    const stop = tasksChannel.subscribe((payload) => {
      if (mounted && Array.isArray(payload.items)) setCount(countTasksDueToday(payload.items));
    });
    return () => {
      mounted = false;
      stop();
    };
  }, [enabled]);
  return count;
}
