// The tasks collection of this window: every view that shows tasks reads and
// changes them through this one store.
import { useEffect, useState } from "react";
import { CHANNELS } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { collectionChannel, createCollectionStore, type CollectionChange } from "../storage/collectionStore";
import { firstScreenPainted } from "./firstScreen";
import { makeTask, normalizeTask, normalizeTasks, serializeTaskForSave, type Task } from "./taskRecord";

const tasksChannel = collectionChannel<Task>(CHANNELS.tasks, normalizeTask);

// The store and the background jobs often ask for the tasks at the same moment (all of them at
// start-up), and a list of many tasks is slow: a caller joins the listing already under way unless
// a write of this window began after it started. The native side takes commands in the order they
// come, so a joined listing holds every write its caller began before it.
let writesBegun = 0;
let listing: { tasks: Promise<Task[]>; writesBegun: number } | null = null;

export function listTasks(): Promise<Task[]> {
  if (listing && listing.writesBegun === writesBegun) return listing.tasks;
  const current = {
    writesBegun,
    tasks: invoke("tasks_list")
      .then(async (records) => {
        // The rows kept from the last run are painted before the list's own work holds the thread.
        await firstScreenPainted();
        return normalizeTasks(records);
      })
      .finally(() => {
        if (listing === current) listing = null;
      }),
  };
  listing = current;
  return current.tasks;
}

/**
 * The tasks as this window knows them, for the jobs that read them whenever they like: a
 * listing under way is joined, else the store's own list (or its load under way) while
 * views keep it live, else a fresh listing. A list of many tasks is a copy of the whole
 * collection to parse and hold.
 */
/** The tasks at once when the store's live list stands for them (no listing under way); else null. */
export function currentTasksNow(): Task[] | null {
  return listing && listing.writesBegun === writesBegun ? null : tasksStore.liveItems();
}

/** Whether the store's tasks are all this window knows of them: no listing, load or save under way. */
export function tasksSettled(): boolean {
  return listing === null && tasksStore.settled();
}

export function currentTasks(): Promise<Task[]> {
  if (listing && listing.writesBegun === writesBegun) return listing.tasks;
  return tasksStore.live() ?? listTasks();
}

// The first listing of the window, begun before its views ask (they do once the whole frame
// is committed): its answer waits for the store's first load, unless a task was written, a
// notice changed the tasks or the signed-in session changed meanwhile.
let firstAnswer: { tasks: Promise<Task[]>; writesBegun: number; forget(): void } | null = null;

/** Begins the first listing, unless one waits already; returns what drops its answer. */
export function beginFirstListing(): () => void {
  if (firstAnswer) return firstAnswer.forget;
  const tasks = listTasks();
  const stopNotices = onWorkspaceChanged("tasks", () => forget());
  const forget = () => {
    stopNotices();
    if (firstAnswer === kept) firstAnswer = null;
  };
  const kept = { tasks, writesBegun, forget };
  firstAnswer = kept;
  // A failure is the store's to report, when its load takes it.
  tasks.catch(forget);
  return forget;
}

/**
 * The first listing for the views a frame mounts with: begun as the frame first renders (if
 * the window's start has not begun it), and dropped once they have mounted. A view mounted
 * later lists afresh, as the native side's own exchange with the server can bring tasks no
 * notice tells of. The frame's effects run after its views', so this runs after theirs.
 */
export function useFirstListingForViews(): void {
  const [forget] = useState(beginFirstListing);
  useEffect(forget, []);
}

function listForStore(): Promise<Task[]> {
  const kept = firstAnswer;
  kept?.forget();
  return kept && kept.writesBegun === writesBegun ? kept.tasks : listTasks();
}

/** A change of session: listings begun under the last one are neither joined nor kept. */
export function forgetTaskListings(): void {
  firstAnswer?.forget();
  listing = null;
}

function write<T>(send: () => Promise<T>): Promise<T> {
  writesBegun += 1;
  return send();
}

export const saveTask = (task: Task) => write(() => invoke("task_save", { task: serializeTaskForSave(task) }));
const deleteTask = (id: string) => write(() => invoke("task_delete", { id }));

const useTaskCollection = createCollectionStore<Task>({
  collection: "tasks",
  label: "task",
  list: listForStore,
  listsNormalized: true,
  save: saveTask,
  remove: deleteTask,
  make: makeTask,
  normalize: normalizeTask,
  ...tasksChannel,
});

export const tasksStore = useTaskCollection.store;

export function useTasks() {
  const view = useTaskCollection();
  return { ...view, tasks: view.items };
}

/** Lists the tasks and announces the list to every view and window. */
export async function refreshTasks(source = "tasks-refresh"): Promise<Task[]> {
  const tasks = await listTasks();
  tasksChannel.emitChanged({ items: tasks, source });
  return tasks;
}

/** Tells every window of tasks written outside the store. */
export function announceTaskChange(change: CollectionChange<Task>, source: string): void {
  tasksChannel.emitChanged({ change, source });
}

/** Every new task list of this window: listed, edited here, or changed by another window. */
export function onTasksChanged(handler: (tasks: Task[]) => void): () => void {
  return tasksChannel.onChanged(({ items }) => {
    if (items) handler(items);
  });
}
