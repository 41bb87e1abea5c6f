// Rhythm figures of habits: a skipped day pauses a count instead of resetting
// it. Days are walked on the calendar, so a day that daylight saving shortens
// or lengthens is still one day.
import { addDays, mondayOf, weekdayOf } from "../tasks/calendarDays";
import { creationDate, entryState, type DayState, type Habit, type TimeOfDay, TIMES_OF_DAY } from "./habitRecord";

const STREAK_WALK_LIMIT = 3_660;
const LONG_WALK_LIMIT = 4_000;

export function isScheduledOn(habit: Habit, date: string): boolean {
  return habit.schedule.kind !== "weekdays" || habit.schedule.weekdays.includes(weekdayOf(date));
}

/** A day before the habit existed rests: it is never missed. */
export function dayState(habit: Habit, date: string, today: string): DayState {
  const created = creationDate(habit);
  if (!isScheduledOn(habit, date) || (created !== null && date < created && !habit.entries[date])) return "rest";
  const entry = habit.entries[date];
  if (entry) return entryState(habit, entry);
  if (date > today) return "future";
  return date === today ? "todo" : "missed";
}

const kept = (state: DayState) => state === "done" || state === "partial";

export function currentStreak(habit: Habit, today: string): number {
  const created = creationDate(habit);
  let count = 0;
  let date = today;
  for (let step = 0; step < STREAK_WALK_LIMIT; step += 1, date = addDays(date, -1)) {
    if (created && date < created) break;
    if (!isScheduledOn(habit, date)) continue;
    const state = dayState(habit, date, today);
    if (state === "missed") break;
    if (kept(state)) count += 1;
  }
  return count;
}

export function longestStreak(habit: Habit, today: string): number {
  const dates = Object.keys(habit.entries).sort();
  if (dates.length === 0) return 0;
  let run = 0;
  let longest = 0;
  let date = dates[0];
  for (let step = 0; step < LONG_WALK_LIMIT && date <= today; step += 1, date = addDays(date, 1)) {
    if (!isScheduledOn(habit, date)) continue;
    const state = dayState(habit, date, today);
    if (kept(state)) longest = Math.max(longest, (run += 1));
    else if (state === "missed") run = 0;
  }
  return longest;
}

export interface KeptStats {
  scheduled: number;
  kept: number;
  pct: number;
}

const percent = (part: number, whole: number, empty: number) => (whole === 0 ? empty : Math.round((part / whole) * 100));

/** Walks the period and calls back for every day that counts as scheduled, with whether it was kept. */
function walkCounted(
  habit: Habit,
  first: string,
  last: string,
  today: string,
  limit: number,
  visit: (date: string, kept: boolean) => void,
) {
  const created = creationDate(habit);
  const end = last < today ? last : today;
  let date = first;
  for (let step = 0; step < limit && date <= end; step += 1, date = addDays(date, 1)) {
    if ((created && date < created) || !isScheduledOn(habit, date)) continue;
    const state = dayState(habit, date, today);
    if (state === "skipped" || state === "future" || state === "todo") continue;
    visit(date, kept(state));
  }
}

export function keptStats(habit: Habit, first: string, last: string, today: string): KeptStats {
  let scheduled = 0;
  let keptDays = 0;
  walkCounted(habit, first, last, today, STREAK_WALK_LIMIT, (_date, wasKept) => {
    scheduled += 1;
    if (wasKept) keptDays += 1;
  });
  return { scheduled, kept: keptDays, pct: percent(keptDays, scheduled, 100) };
}

/** Kept stats of several habits over a period, added up. */
export function combinedStats(habits: readonly Habit[], first: string, last: string, today: string): KeptStats {
  let scheduled = 0;
  let keptDays = 0;
  for (const habit of habits) {
    const stats = keptStats(habit, first, last, today);
    scheduled += stats.scheduled;
    keptDays += stats.kept;
  }
  return { scheduled, kept: keptDays, pct: percent(keptDays, scheduled, 100) };
}

/** One value per week, oldest first; the last is the current week; a week with nothing scheduled is 0. */
export function weeklyConsistency(habits: readonly Habit[], today: string, weeks: number): number[] {
  const thisMonday = mondayOf(today);
  return Array.from({ length: weeks }, (_, index) => {
    const monday = addDays(thisMonday, -7 * (weeks - 1 - index));
    const stats = combinedStats(habits, monday, addDays(monday, 6), today);
    return percent(stats.kept, stats.scheduled, 0);
  });
}

export interface WeekdayRate {
  weekday: number;
  pct: number;
}

/** Monday to Sunday. */
export function weekdayConsistency(habits: readonly Habit[], first: string, today: string): WeekdayRate[] {
  const scheduled = new Array(7).fill(0);
  const keptDays = new Array(7).fill(0);
  for (const habit of habits) {
    walkCounted(habit, first, today, today, LONG_WALK_LIMIT, (date, wasKept) => {
      const weekday = weekdayOf(date);
      scheduled[weekday] += 1;
      if (wasKept) keptDays[weekday] += 1;
    });
  }
  return [1, 2, 3, 4, 5, 6, 0].map((weekday) => ({ weekday, pct: percent(keptDays[weekday], scheduled[weekday], 100) }));
}

export function habitRanking(habits: readonly Habit[], first: string, last: string, today: string): { habit: Habit; pct: number }[] {
  return habits.map((habit) => ({ habit, pct: keptStats(habit, first, last, today).pct })).sort((a, b) => b.pct - a.pct);
}

export interface HeatCell {
  iso: string;
  state: DayState;
}

/** n weeks of cells in date order, one column per week from Monday, the last column being the current week. */
export function heatmapCells(habit: Habit, weeks: number, today: string): HeatCell[] {
  const first = addDays(mondayOf(today), -7 * (weeks - 1));
  return Array.from({ length: weeks * 7 }, (_, index) => {
    const iso = addDays(first, index);
    return { iso, state: dayState(habit, iso, today) };
  });
}

export const startOfWeekDate = (date: string) => mondayOf(date);
export const weekDates = (date: string) => Array.from({ length: 7 }, (_, index) => addDays(mondayOf(date), index));

export function byTimeOfDay(habits: readonly Habit[]): { timeOfDay: TimeOfDay; habits: Habit[] }[] {
  return TIMES_OF_DAY.map((timeOfDay) => ({
    timeOfDay,
    habits: habits.filter((habit) => habit.archivedAt === undefined && habit.timeOfDay === timeOfDay),
  })).filter((bucket) => bucket.habits.length > 0);
}
