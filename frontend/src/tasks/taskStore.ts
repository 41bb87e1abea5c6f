// The tasks collection of this window: every view that shows tasks reads and
// changes them through this one store. Records are kept as the native side
// returns them, with the identity and times every collection record has.
import { invoke } from "../bridge/commands";
import { CHANNELS, createChangeChannel } from "../bridge/changeChannel";
import { createCollectionStore, type CollectionRecord } from "../storage/collectionStore";

export type TaskRecord = CollectionRecord & Record<string, unknown>;

const tasksChannel = createChangeChannel<{ items: TaskRecord[]; source: string }>(CHANNELS.tasks);

const newId = () =>
  typeof crypto !== "undefined" && "randomUUID" in crypto
    ? crypto.randomUUID()
    : `t-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;

/** Fills the identity and times; a record without an id cannot be kept and is dropped by the caller. */
export function normalizeTask(raw: unknown): TaskRecord | null {
  if (typeof raw !== "object" || raw === null) return null;
  const record = raw as Record<string, unknown>;
  if (typeof record.id !== "string" || record.id === "") return null;
  const time = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
  return { ...record, id: record.id, createdAt: time(record.createdAt), updatedAt: time(record.updatedAt) };
}

export const useTasks = createCollectionStore<TaskRecord>({
  collection: "tasks",
  label: "task",
  list: async () => ((await invoke("tasks_list")) ?? []).map(normalizeTask).filter((task): task is TaskRecord => task !== null),
  save: (task) => invoke("task_save", { task }),
  remove: (id) => invoke("task_delete", { id }),
  make: (partial) => {
    const now = Date.now();
    return { ...partial, id: partial.id ?? newId(), createdAt: now, updatedAt: now } as TaskRecord;
  },
  normalize: (task) => normalizeTask(task) ?? task,
  emitChanged: (items, source) => tasksChannel.emit({ items, source }),
  onChanged: (handler) =>
    tasksChannel.subscribe((payload) => {
      if (Array.isArray(payload.items)) handler(payload.items, payload.source);
    }),
});
