// The main window's reminder scheduler: a timer wakes a check, the check sends
// the reminders whose moment has come to the notification window and records
// each in the notification centre; tasks marked "Auto-complete at end" close
// once their time is over.
import { logFailure } from "../bridge/commands";
import { afterNextPaint } from "../frame/afterPaint";
import { addNotification, showDeadlineReminder } from "../notifications/notifications";
import { readCategories, type Category } from "./categories";
import { applyOverlay, listTaskOverlays, overlayMapOf } from "./overlays";
import {
  autoCompletePatches,
  candidateKey,
  CHECK_INTERVAL_MS,
  delayUntilNext,
  readReminderDefaults,
  recordHandled,
  reminderCandidates,
  reminderItemOf,
  reminderNotificationId,
  reminderText,
  selectDueReminders,
  type ReminderCandidate,
} from "./reminderRules";
import type { Task } from "./taskRecord";
import { announceTaskChange, currentTasks, onTasksChanged, refreshTasks, saveTask } from "./taskStore";

async function withOverlays(tasks: Task[]): Promise<Task[]> {
  if (!tasks.some((task) => task.share)) return tasks;
  const overlays = overlayMapOf(await listTaskOverlays());
  return tasks.map((task) => applyOverlay(task, overlays));
}

function categoryMap(): Map<string, Category> {
  return new Map(readCategories().map((category) => [category.id, category]));
}

const candidatesAt = (tasks: Task[], now: number) => reminderCandidates(tasks, now, categoryMap(), readReminderDefaults());

async function autoComplete(tasks: Task[], now: number): Promise<boolean> {
  const completed = autoCompletePatches(tasks, now).map(({ task, patch }) => ({ ...task, ...patch, updatedAt: now }));
  for (const task of completed) await saveTask(task);
  if (completed.length > 0) announceTaskChange({ upserted: completed, removedIds: [] }, "auto-complete");
  return completed.length > 0;
}

/** One check: the reminder items sent, and the tasks it worked on. */
async function check(now: number): Promise<{ sent: number; tasks: Task[] }> {
  let tasks = await currentTasks();
  if (await autoComplete(tasks, now)) tasks = await refreshTasks("auto-complete");
  const effective = await withOverlays(tasks);
  // From here to recording, nothing waits: overlapping checks never send the same reminder.
  const selected = selectDueReminders(candidatesAt(effective, now), now);
  if (selected.length === 0) return { sent: 0, tasks };
  recordHandled(selected.map(candidateKey), now);
  const sent = selected.map((candidate) => ({ candidate, item: reminderItemOf(candidate) })).filter((entry) => entry.item !== null);
  if (sent.length === 0) return { sent: 0, tasks };
  logFailure(showDeadlineReminder({ tasks: sent.map((entry) => entry.item!), createdAt: now }), "show deadline reminder");
  for (const { candidate, item } of sent) logFailure(recordReminder(candidate, reminderText(item!, now)), "record reminder notification");
  return { sent: sent.length, tasks };
}

/** One check; resolves with the number of reminder items sent. */
export async function runDeadlineCheck(now = Date.now()): Promise<number> {
  return (await check(now)).sent;
}

function recordReminder(candidate: ReminderCandidate, body: string): Promise<void> {
  return addNotification({
    id: reminderNotificationId(candidate),
    kind: candidate.kind === "escalate" ? "task_overdue" : "reminder",
    title: candidate.task.title,
    body,
    source: { kind: "task", id: candidate.task.id },
  });
}

export async function nextCheckDelay(now = Date.now(), tasks?: Task[]): Promise<number> {
  const effective = await withOverlays(tasks ?? (await currentTasks()));
  return delayUntilNext(candidatesAt(effective, now), now);
}

/** Records as delivered every due reminder of the tasks: the notification window's dismiss. */
export async function markRemindersFired(taskIds: readonly string[], now = Date.now()): Promise<void> {
  const effective = await withOverlays(await currentTasks());
  const ids = new Set(taskIds);
  const due = candidatesAt(effective, now).filter((candidate) => ids.has(candidate.task.id) && now >= candidate.fireAt);
  recordHandled(due.map(candidateKey), now);
}

export function startDeadlineScheduler(): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  // Each pass goes over every task: it waits for the tasks, and for the window to paint
  // what brought them (at start, the Tasks page's first rows).
  const plan = (tasks?: Task[]) => {
    if (stopped) return;
    afterNextPaint()
      .then(() => nextCheckDelay(Date.now(), tasks))
      .catch((error) => {
        console.warn("[zintra] schedule next deadline check failed:", error);
        return CHECK_INTERVAL_MS;
      })
      .then((delay) => {
        if (stopped) return;
        if (timer) clearTimeout(timer);
        timer = setTimeout(runCheck, delay);
      });
  };
  const runCheck = () => {
    if (stopped) return;
    currentTasks()
      .then(afterNextPaint)
      .then(() => (stopped ? undefined : check(Date.now())))
      .then(
        (checked) => checked && plan(checked.tasks),
        (error) => {
          console.warn("[zintra] deadline check failed:", error);
          plan();
        },
      );
  };
  const onVisible = () => {
    if (document.visibilityState === "visible") runCheck();
  };
  runCheck();
  const stopTasks = onTasksChanged((tasks) => plan(tasks));
  window.addEventListener("focus", runCheck);
  document.addEventListener("visibilitychange", onVisible);
  return () => {
    stopped = true;
    if (timer) clearTimeout(timer);
    stopTasks();
    window.removeEventListener("focus", runCheck);
    document.removeEventListener("visibilitychange", onVisible);
  };
}
