// The picture of the day that every Today widget reads: what is overdue, what
// is on the page today, what comes this week, what is done, the timeline and
// the figures derived from them.
import { addDays, localInstant } from "../tasks/calendarDays";
import { calendarBlock } from "../calendar/timeBlocks";
import { expandOccurrences } from "../tasks/recurrence";
import { minutesOf } from "../tasks/schedule";
import { compareBySchedule, dateOf, displayDateOf, isOverdue, timeOf, type Task } from "../tasks/taskRecord";
import { isClosed } from "../tasks/taskWindows";

export interface Buckets {
  overdue: Task[];
  today: Task[];
  thisWeek: Task[];
  doneToday: number;
  totalOpen: number;
}

export type TimelineKind = "overdue" | "task-timed" | "task-untimed";

export interface TimelineRow {
  kind: TimelineKind;
  task: Task;
  sortKey: number;
}

/** A charge that falls due once (a bill of the finance document). */
export interface Bill {
  id: string;
  merchant: string;
  amount: number;
  nextCharge: string;
}

export type WeekItem = { kind: "task"; date: string; task: Task } | { kind: "bill"; date: string; bill: Bill };

const WEEK_DAYS = 7;

export function computeBuckets(tasks: readonly Task[], today: string, now = Date.now()): Buckets {
  const midnight = localInstant(today, 0) ?? 0;
  const buckets: Buckets = { overdue: [], today: [], thisWeek: [], doneToday: 0, totalOpen: 0 };
  for (const task of tasks) {
    if (task.recurrence) buckets.doneToday += task.recurrence.completions.filter((entry) => entry.completedAt >= midnight).length;
    if (task.status === "done") {
      if (!task.recurrence && task.updatedAt >= midnight) buckets.doneToday += 1;
      continue;
    }
    buckets.totalOpen += 1;
    if (!task.recurrence && dateOf(task) && isOverdue(task, now)) buckets.overdue.push(task);
  }
  const weekEnd = addDays(today, WEEK_DAYS);
  for (const item of expandOccurrences(tasks, today, weekEnd)) {
    if (isClosed(item)) continue;
    const date = displayDateOf(item);
    if (date === today) buckets.today.push(item);
    else if (date && date > today && date <= weekEnd) buckets.thisWeek.push(item);
  }
  buckets.overdue.sort(compareBySchedule);
  buckets.today.sort(compareBySchedule);
  buckets.thisWeek.sort(compareBySchedule);
  return buckets;
}

const UNTIMED_KEY = 10_000;

export function buildTimeline(buckets: Buckets, today: string): TimelineRow[] {
  const overdueToday = new Set(buckets.overdue.filter((task) => dateOf(task) === today).map((task) => task.id));
  return buckets.today
    .map((task, position): TimelineRow => {
      const block = calendarBlock(task, today);
      const time = timeOf(task);
      const kind: TimelineKind = overdueToday.has(task.id) ? "overdue" : block || time ? "task-timed" : "task-untimed";
      const sortKey = block ? minutesOf(block.startTime) : time ? minutesOf(time) : UNTIMED_KEY + position;
      return { kind, task, sortKey };
    })
    .sort((a, b) => a.sortKey - b.sortKey);
}

export const overdueBeforeTodayCount = (buckets: Buckets, today: string) => buckets.overdue.filter((task) => dateOf(task) !== today).length;

export function buildWeekItems(thisWeek: readonly Task[], bills: readonly Bill[], today: string): WeekItem[] {
  const singles: WeekItem[] = [];
  const series = new Map<string, WeekItem>();
  for (const task of thisWeek) {
    const date = displayDateOf(task);
    if (!date) continue;
    if (!task.recurrence) singles.push({ kind: "task", date, task });
    else if (!series.has(task.id) || date < series.get(task.id)!.date) series.set(task.id, { kind: "task", date, task });
  }
  const weekEnd = addDays(today, WEEK_DAYS);
  const billItems: WeekItem[] = bills
    .filter((bill) => bill.nextCharge > today && bill.nextCharge <= weekEnd)
    .map((bill) => ({ kind: "bill", date: bill.nextCharge, bill }));
  // A stable sort keeps singles, then series, then bills within a date.
  return [...singles, ...series.values(), ...billItems].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

const UNBLOCKED_HIGH_ENERGY = 30;

export function plannedFocusMinutes(tasks: readonly Task[], today: string): number {
  return tasks.reduce((sum, task) => {
    const block = calendarBlock(task, today);
    if (block) return sum + block.durationMinutes;
    return sum + (task.energyLevel === "high" ? UNBLOCKED_HIGH_ENERGY : 0);
  }, 0);
}

export function askSeedFor(buckets: Buckets): string {
  let seed = "Give me a short read on my day.";
  if (buckets.overdue.length > 0) seed += ` I have ${buckets.overdue.length} overdue.`;
  if (buckets.today.length > 0) seed += ` ${buckets.today.length} tasks on the page today.`;
  return seed;
}

/** The name to greet: the display name, else the e-mail's local part, else "" (greeted without a name). */
export function profileNameFrom(displayName: unknown, email: unknown): string {
  const name = typeof displayName === "string" ? displayName.trim() : "";
  if (name) return name;
  const local = typeof email === "string" ? email.split("@")[0].trim() : "";
  return local;
}
