// A task shared with the user belongs to someone else, yet the user files it
// under a category and sets reminders of their own: those two fields live in an
// overlay per task id, laid over the shared task wherever it is shown.
import { useCallback, useMemo } from "react";
import { CHANNELS } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { afterNextPaint } from "../frame/afterPaint";
import { collectionChannel, createCollectionStore } from "../storage/collectionStore";
import { normalizeReminders, type Task, type TaskReminders } from "./taskRecord";
import { currentTasks, onTasksChanged } from "./taskStore";

export interface TaskOverlay {
  id: string;
  categoryId?: string;
  reminders?: TaskReminders;
  createdAt: number;
  updatedAt: number;
}

const finite = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export function normalizeTaskOverlay(input: unknown): TaskOverlay {
  const raw = (typeof input === "object" && input !== null ? input : {}) as Record<string, unknown>;
  const overlay: TaskOverlay = {
    id: typeof raw.id === "string" ? raw.id : "",
    createdAt: finite(raw.createdAt),
    updatedAt: finite(raw.updatedAt),
  };
  if (typeof raw.categoryId === "string" && raw.categoryId.trim() !== "") overlay.categoryId = raw.categoryId.trim();
  const reminders = normalizeReminders(raw.reminders);
  if (reminders) overlay.reminders = reminders;
  return overlay;
}

export function makeTaskOverlay(partial: Partial<TaskOverlay>): TaskOverlay {
  const now = Date.now();
  return normalizeTaskOverlay({ createdAt: now, updatedAt: now, ...partial });
}

const overlaysChannel = collectionChannel<TaskOverlay>(CHANNELS.taskOverlays, normalizeTaskOverlay);

export async function listTaskOverlays(): Promise<TaskOverlay[]> {
  return ((await invoke("task_overlays_list")) ?? []).map(normalizeTaskOverlay);
}

export const useTaskOverlayStore = createCollectionStore<TaskOverlay>({
  collection: "taskOverlays",
  label: "task overlay",
  list: listTaskOverlays,
  save: (overlay) => invoke("task_overlay_save", { overlay: { ...normalizeTaskOverlay(overlay) } }),
  remove: (id) => invoke("task_overlay_delete", { id }),
  make: makeTaskOverlay,
  normalize: normalizeTaskOverlay,
  ...overlaysChannel,
});

export function useTaskOverlays() {
  const view = useTaskOverlayStore();
  return { ...view, overlays: view.items };
}

export async function refreshTaskOverlays(source = "task-overlays-refresh"): Promise<TaskOverlay[]> {
  const list = await listTaskOverlays();
  overlaysChannel.emitChanged({ items: list, source });
  return list;
}

/** The shared task with the user's own category and reminders; any other task as it is. */
export function applyOverlay(task: Task, overlays: ReadonlyMap<string, TaskOverlay>): Task {
  if (!task.id || !task.share) return task;
  const overlay = overlays.get(task.id);
  const { categoryId: _category, reminders: _reminders, ...rest } = task;
  const result: Task = { ...rest };
  if (overlay?.categoryId) result.categoryId = overlay.categoryId;
  if (overlay?.reminders) result.reminders = overlay.reminders;
  return result;
}

export const overlayMapOf = (overlays: readonly TaskOverlay[]) => new Map(overlays.map((overlay) => [overlay.id, overlay]));

export function useOverlayMap(): Map<string, TaskOverlay> {
  const { overlays } = useTaskOverlays();
  return useMemo(() => overlayMapOf(overlays), [overlays]);
}

export function useEffectiveTask(task: Task): Task {
  const overlays = useOverlayMap();
  return useMemo(() => applyOverlay(task, overlays), [task, overlays]);
}

export function splitOverlayPatch(patch: Partial<Task>): { overlayPatch: Partial<TaskOverlay>; taskPatch: Partial<Task> } {
  const { categoryId, reminders, ...taskPatch } = patch;
  const overlayPatch: Partial<TaskOverlay> = {};
  if ("categoryId" in patch) overlayPatch.categoryId = categoryId;
  if ("reminders" in patch) overlayPatch.reminders = reminders;
  return { overlayPatch, taskPatch };
}

export function useOverlayWriter(): (taskId: string, patch: Partial<TaskOverlay>) => void {
  const { overlays, create, update } = useTaskOverlays();
  return useCallback(
    (taskId, patch) => {
      if (Object.keys(patch).length === 0) return;
      if (overlays.some((overlay) => overlay.id === taskId)) update(taskId, patch);
      else create({ ...patch, id: taskId });
    },
    [overlays, create, update],
  );
}

const ORPHAN_AGE_MS = 7 * 24 * 60 * 60 * 1000;
const HEALING_INTERVAL_MS = 30 * 60 * 1000;

/** Overlays whose task has gone and that nobody touched for a week. */
export function orphanedOverlays(tasks: readonly { id: string }[], overlays: readonly TaskOverlay[], now = Date.now()): TaskOverlay[] {
  const ids = new Set(tasks.map((task) => task.id));
  return overlays.filter((overlay) => !ids.has(overlay.id) && overlay.updatedAt < now - ORPHAN_AGE_MS);
}

export async function healOrphanedOverlays(now = Date.now()): Promise<number> {
  const [tasks, overlays] = await Promise.all([currentTasks(), listTaskOverlays()]);
  const orphans = orphanedOverlays(tasks, overlays, now);
  for (const orphan of orphans) await invoke("task_overlay_delete", { id: orphan.id });
  if (orphans.length > 0) await refreshTaskOverlays("overlay-healing");
  return orphans.length;
}

export function startOverlayHealing(): () => void {
  // Announcements come in bursts (every edit announces); passes run one at a time, and a burst costs one more.
  let running = false;
  let again = false;
  const pass = async (): Promise<void> => {
    if (running) {
      again = true;
      return;
    }
    running = true;
    // A pass goes over every task: after the tasks have come, and the window has painted them.
    await currentTasks()
      .then(afterNextPaint)
      .then(() => healOrphanedOverlays())
      .catch((error) => console.warn("[zintra] heal orphaned task overlays failed:", error));
    running = false;
    if (again) {
      again = false;
      void pass();
    }
  };
  void pass();
  const timer = setInterval(pass, HEALING_INTERVAL_MS);
  const stop = onTasksChanged(() => void pass());
  return () => {
    clearInterval(timer);
    stop();
  };
}
