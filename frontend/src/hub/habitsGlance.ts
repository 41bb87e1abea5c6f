// The pinned Habits card's reading of today: how many of the habits due are done,
// and the best rhythm running.
import { activeHabits, isDoneOn, type Habit } from "../habits/habitRecord";
import { currentStreak, isScheduledOn } from "../habits/rhythm";

export interface HabitsGlance {
  due: number;
  done: number;
  /** From 0 to 1; full when nothing is due. */
  progress: number;
  bestRhythm: number;
}

export function habitsGlance(habits: readonly Habit[], today: string): HabitsGlance {
  const active = activeHabits(habits);
  const due = active.filter((habit) => isScheduledOn(habit, today));
  const done = due.filter((habit) => isDoneOn(habit, today)).length;
  return {
    due: due.length,
    done,
    progress: due.length === 0 ? 1 : done / due.length,
    bestRhythm: Math.max(0, ...active.map((habit) => currentStreak(habit, today))),
  };
}
