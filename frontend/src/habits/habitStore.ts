// The habits collection of this window, shared by the Habits page, Today and the calendar.
import { CHANNELS } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { collectionChannel, createCollectionStore } from "../storage/collectionStore";
import { makeHabit, normalizeHabit, normalizeHabits, type Habit } from "./habitRecord";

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
  ...collectionChannel<Habit>(CHANNELS.habits, normalizeHabit),
});

export const habitsStore = useHabitCollection.store;

/** The habits as this window knows them: the store's own while views keep it live, else a fresh listing. */
export const currentHabitsNow = (): Habit[] | null => habitsStore.liveItems();

export function currentHabits(): Promise<Habit[]> {
  return habitsStore.live() ?? listHabits();
}

export function useHabits() {
  const view = useHabitCollection();
  return { ...view, habits: view.items };
}
