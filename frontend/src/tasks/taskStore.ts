// The tasks collection of this window: every view that shows tasks reads and
// changes them through this one store.
import { CHANNELS, createChangeChannel } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { createCollectionStore } from "../storage/collectionStore";
import { makeTask, normalizeTask, normalizeTasks, serializeTaskForSave, type Task } from "./taskRecord";

const tasksChannel = createChangeChannel<{ items: Task[]; source: string }>(CHANNELS.tasks);

export async function listTasks(): Promise<Task[]> {
  return normalizeTasks(await invoke("tasks_list"));
}

export const saveTask = (task: Task) => invoke("task_save", { task: serializeTaskForSave(task) });

const useTaskCollection = createCollectionStore<Task>({
  collection: "tasks",
  label: "task",
  list: listTasks,
  save: saveTask,
  remove: (id) => invoke("task_delete", { id }),
  make: makeTask,
  normalize: normalizeTask,
  emitChanged: (items, source) => tasksChannel.emit({ items, source }),
  onChanged: (handler) =>
    tasksChannel.subscribe((payload) => {
      if (Array.isArray(payload.items)) handler(normalizeTasks(payload.items), payload.source);
    }),
});

export const tasksStore = useTaskCollection.store;

export function useTasks() {
  const view = useTaskCollection();
  return { ...view, tasks: view.items };
}

/** Lists the tasks and announces the list to every view and window. */
export async function refreshTasks(source = "tasks-refresh"): Promise<Task[]> {
  const tasks = await listTasks();
  tasksChannel.emit({ items: tasks, source });
  return tasks;
}

/** Every announcement of a new task list, from this window or another. */
export function onTasksChanged(handler: (tasks: Task[]) => void): () => void {
  return tasksChannel.subscribe((payload) => {
    if (Array.isArray(payload.items)) handler(normalizeTasks(payload.items));
  });
}
