// A task's category icon in the colour that tells its state: the category's
// while open, sage once complete, rose when overdue.
import { useContext } from "react";
import { CategoryMapContext } from "../../tasks/views/TaskRows";
import { isOverdue, type Task } from "../../tasks/taskRecord";
import { isClosed } from "../../tasks/taskWindows";
import { CategoryIcon } from "../../widgets/icons";

export type TaskVisualState = "complete" | "overdue" | "open";

export function taskVisualState(task: Task, now = Date.now()): TaskVisualState {
  if (isClosed(task)) return "complete";
  return isOverdue(task, now) ? "overdue" : "open";
}

export function TaskGlyph({ task, size = 13 }: { task: Task; size?: number }) {
  const categories = useContext(CategoryMapContext);
  const category = task.categoryId ? categories.get(task.categoryId) : undefined;
  const state = taskVisualState(task);
  const color = state === "complete" ? "sage" : state === "overdue" ? "rose" : (category?.color ?? "none");
  return (
    <span className={`cal-glyph cat--${color}`} data-state={state} aria-hidden="true">
      <CategoryIcon icon={category?.icon ?? "tag"} size={size} />
    </span>
  );
}
