// Dragging one task row onto another: nests it under the target, or, near the
// row's top or bottom edge, places it before or after the target.
import { useCallback, useRef, useState, type DragEvent } from "react";
import type { Task } from "../taskRecord";
import { checkNest, type NestRefusal } from "../taskWindows";

export type DropMode = "before" | "after" | "nest";
const DRAG_TYPE = "application/x-zintra-task";

interface Options {
  onRefuse?: (reason: NestRefusal) => void;
  onReorder?: (draggedId: string, targetId: string, place: "before" | "after") => void;
  canReorder?: (draggedId: string, targetId: string) => boolean;
}

export function dropModeAt(offsetY: number, height: number, reorder: boolean): DropMode {
  if (!reorder || height <= 0) return "nest";
  if (offsetY < height / 4) return "before";
  if (offsetY > (height * 3) / 4) return "after";
  return "nest";
}

export function useTaskNestDrag(tasks: readonly Task[], onNest: (childId: string, parentId: string) => void, options: Options = {}) {
  const [draggingId, setDraggingId] = useState<string | null>(null);
  const [dropTargetId, setDropTargetId] = useState<string | null>(null);
  const [dropMode, setDropMode] = useState<DropMode | null>(null);
  const dragged = useRef<string | null>(null);
  const latest = useRef({ tasks, onNest, options });
  latest.current = { tasks, onNest, options };

  const clear = useCallback(() => {
    dragged.current = null;
    setDraggingId(null);
    setDropTargetId(null);
    setDropMode(null);
  }, []);

  const modeFor = (event: DragEvent<HTMLElement>, targetId: string): DropMode => {
    const { options: opts } = latest.current;
    const from = dragged.current;
    const reorder = !!opts.onReorder && !!from && (opts.canReorder ? opts.canReorder(from, targetId) : true);
    const box = event.currentTarget.getBoundingClientRect();
    return dropModeAt(event.clientY - box.top, box.height, reorder);
  };

  const rowProps = useCallback(
    (taskId: string) => ({
      "data-task-id": taskId,
      draggable: true,
      onDragStart: (event: DragEvent<HTMLElement>) => {
        dragged.current = taskId;
        setDraggingId(taskId);
        event.dataTransfer.effectAllowed = "move";
        event.dataTransfer.setData(DRAG_TYPE, taskId);
      },
      onDragOver: (event: DragEvent<HTMLElement>) => {
        const from = dragged.current;
        if (!from || from === taskId) return;
        const mode = modeFor(event, taskId);
        if (mode === "nest" && !checkNest(latest.current.tasks, from, taskId).ok) {
          setDropTargetId((current) => (current === taskId ? null : current));
          return;
        }
        event.preventDefault();
        event.dataTransfer.dropEffect = "move";
        setDropTargetId(taskId);
        setDropMode(mode);
      },
      onDragLeave: (event: DragEvent<HTMLElement>) => {
        const next = event.relatedTarget as Node | null;
        if (next && event.currentTarget.contains(next)) return;
        setDropTargetId((current) => (current === taskId ? null : current));
      },
      onDrop: (event: DragEvent<HTMLElement>) => {
        event.preventDefault();
        const from = event.dataTransfer.getData(DRAG_TYPE) || dragged.current;
        const mode = modeFor(event, taskId);
        clear();
        if (!from || from === taskId) return;
        const { options: opts, onNest: nest, tasks: all } = latest.current;
        if (mode !== "nest") {
          opts.onReorder?.(from, taskId, mode);
          return;
        }
        const check = checkNest(all, from, taskId);
        if (check.ok) nest(check.childId, check.parentId);
        else opts.onRefuse?.(check.reason);
      },
      onDragEnd: clear,
    }),
    [clear],
  );

  return { draggingId, dropTargetId, dropMode, rowProps };
}
