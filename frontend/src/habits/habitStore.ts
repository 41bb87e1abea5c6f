// The habits collection of this window, shared by the Habits page, Today and the calendar.
import { CHANNELS, createChangeChannel } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { createCollectionStore } from "../storage/collectionStore";
import { makeHabit, normalizeHabit, normalizeHabits, type Habit } from "./habitRecord";

const habitsChannel = createChangeChannel<{ items: Habit[]; source: string }>(CHANNELS.habits);

export async function listHabits(): Promise<Habit[]> {
  return normalizeHabits(await invoke("habits_list"));
}

const useHabitCollection = createCollectionStore<Habit>({
  collection: "habits",
  label: "habit",
  list: listHabits,
  save: (habit) => invoke("habit_save", { habit: { ...normalizeHabit(habit) } }),
  remove: (id) => invoke("habit_delete", { id }),
  make: makeHabit,
  normalize: normalizeHabit,
  emitChanged: (items, source) => habitsChannel.emit({ items, source }),
  onChanged: (handler) =>
    habitsChannel.subscribe((payload) => {
      if (Array.isArray(payload.items)) handler(normalizeHabits(payload.items), payload.source);
    }),
});

export function useHabits() {
  const view = useHabitCollection();
  return { ...view, habits: view.items };
}
