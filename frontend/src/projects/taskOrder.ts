// The order of a project's own tasks: moved by dragging a row before or after
// another, or by Alt with the arrow keys.
import type { KeyboardEvent as ReactKeyboardEvent } from "react";

export type Place = "before" | "after";
export type KeyMove = "up" | "down" | "nest";

/** The order after moving one task to just before or after another; unchanged when either is not in it. */
export function reorderedTasks(order: readonly string[], dragged: string, target: string, place: Place): string[] {
  if (dragged === target || !order.includes(dragged) || !order.includes(target)) return [...order];
  const rest = order.filter((id) => id !== dragged);
  const index = rest.indexOf(target);
  rest.splice(place === "before" ? index : index + 1, 0, dragged);
  return rest;
}

/** Alt with Up or Down moves a task, Alt with Right files it under the task above. */
export function keyMoveOf(event: Pick<ReactKeyboardEvent, "key" | "altKey" | "ctrlKey" | "metaKey" | "shiftKey">): KeyMove | null {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return null;
  return event.key === "ArrowUp" ? "up" : event.key === "ArrowDown" ? "down" : event.key === "ArrowRight" ? "nest" : null;
}

/** The neighbour a key move goes by, and where; none at either end. */
export function keyMoveTarget(order: readonly string[], id: string, move: KeyMove): { target: string; place: Place } | null {
  const index = order.indexOf(id);
  if (index < 0) return null;
  if (move === "down") return index + 1 < order.length ? { target: order[index + 1], place: "after" } : null;
  return index > 0 ? { target: order[index - 1], place: "before" } : null;
}
