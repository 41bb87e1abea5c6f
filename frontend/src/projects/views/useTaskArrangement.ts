// Arranging a project's task rows: dragging one onto another nests it there,
// near a row's edge puts it before or after; Alt with the arrow keys does the
// same from the keyboard. The order is kept per project on this device.
import { useCallback, useMemo, useState, type KeyboardEvent } from "react";
import type { Task } from "../../tasks/taskRecord";
import { checkNest, nestRefusalText, topLevelWithSteps } from "../../tasks/taskWindows";
import type { RowActions } from "../../tasks/views/TaskRows";
import { useTaskNestDrag } from "../../tasks/views/useTaskNestDrag";
import { manualOrderCell } from "../projectRows";
import { keyMoveOf, keyMoveTarget, reorderedTasks, type Place } from "../taskOrder";

/** The stored task order of a project, read once and written on every move. */
export function useManualTaskOrder(folderId: string): [string[], (order: string[]) => void] {
  const [order, setOrder] = useState(() => manualOrderCell(folderId).read());
  const store = useCallback(
    (next: string[]) => {
      manualOrderCell(folderId).write(next);
      setOrder(next);
    },
    [folderId],
  );
  return [order, store];
}

interface Arrangement {
  /** The row list's drag props and state, or none for a viewer. */
  drag: Pick<RowActions, "dragProps" | "dragState">;
  refusal: string | null;
  dismissRefusal(): void;
  onKeyDown(event: KeyboardEvent<HTMLElement>): void;
}

function focusRow(taskId: string): void {
  requestAnimationFrame(() => document.querySelector<HTMLElement>(`[data-task-id="${CSS.escape(taskId)}"] .task-row__main`)?.focus());
}

export function useTaskArrangement(
  rows: readonly Task[],
  tasks: readonly Task[],
  setOrder: (order: string[]) => void,
  nest: (childId: string, parentId: string) => void,
  enabled: boolean,
): Arrangement {
  const [refusal, setRefusal] = useState<string | null>(null);
  const order = useMemo(() => topLevelWithSteps(rows).map((entry) => entry.task.id), [rows]);
  const reorder = (dragged: string, target: string, place: Place) => setOrder(reorderedTasks(order, dragged, target, place));
  const drag = useTaskNestDrag(tasks, nest, {
    onRefuse: (reason) => setRefusal(nestRefusalText(reason)),
    onReorder: reorder,
    canReorder: (dragged, target) => order.includes(dragged) && order.includes(target),
  });

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const move = enabled ? keyMoveOf(event) : null;
    const id = move && (event.target as Element).closest("[data-task-id]")?.getAttribute("data-task-id");
    const step = move && id ? keyMoveTarget(order, id, move) : null;
    if (!move || !id || !step) return;
    event.preventDefault();
    if (move !== "nest") reorder(id, step.target, step.place);
    else {
      const check = checkNest(tasks, id, step.target);
      if (check.ok) nest(check.childId, check.parentId);
      else setRefusal(nestRefusalText(check.reason));
    }
    focusRow(id);
  };

  return {
    drag: enabled
      ? { dragProps: drag.rowProps, dragState: { draggingId: drag.draggingId, dropTargetId: drag.dropTargetId, dropMode: drag.dropMode } }
      : {},
    refusal,
    dismissRefusal: () => setRefusal(null),
    onKeyDown,
  };
}
