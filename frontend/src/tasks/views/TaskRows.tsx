// Task rows, list rows and the row list, shared by the pages that show tasks.
import { createContext, memo, useContext, useEffect, useMemo, useRef, useState, type DragEvent } from "react";
import { t } from "../../appearance/i18n";
import { ShareIcon } from "../../sharing/ShareControls";
import { classNames } from "../../widgets/classNames";
import { useContextMenu, type ContextMenuItem } from "../../widgets/ContextMenu";
import { categoryColorOf, type Category } from "../categories";
import { missedDates, recurrenceLabel } from "../recurrence";
import { minutesOf, timeText } from "../schedule";
import {
  energyLabel,
  isOverdue,
  normalizeEstimate,
  scheduleOf,
  shareLabel,
  timeLabel,
  todayKey,
  type Task,
  type TaskStatus,
} from "../taskRecord";
import { isClosed, progressOf, progressText, topLevelRows, type ListEntry } from "../taskWindows";
import { ProgressRing } from "../../widgets/ProgressRing";
import type { DropMode } from "./useTaskNestDrag";
import { CategoryIcon } from "../../widgets/icons";

export const CategoryMapContext = createContext<ReadonlyMap<string, Category>>(new Map());

export interface RowDragProps {
  "data-task-id": string;
  draggable: boolean;
  onDragStart: (event: DragEvent<HTMLElement>) => void;
  onDragOver: (event: DragEvent<HTMLElement>) => void;
  onDragLeave: (event: DragEvent<HTMLElement>) => void;
  onDrop: (event: DragEvent<HTMLElement>) => void;
  onDragEnd: () => void;
}

export interface RowActions {
  onOpen: (task: Task) => void;
  onToggle: (task: Task) => void;
  onDelete: (task: Task) => void;
  onSetStatus?: (task: Task, status: TaskStatus) => void;
  onReference?: (task: Task) => void;
  dragProps?: (taskId: string) => RowDragProps;
  dragState?: { draggingId: string | null; dropTargetId: string | null; dropMode: DropMode | null };
  now: number;
}

const nextStatus = (status: TaskStatus): TaskStatus => (status === "done" ? "todo" : "done");

function endLabel(task: Task): string | null {
  const schedule = scheduleOf(task);
  if (!schedule?.time) return null;
  const estimate = normalizeEstimate(task.estimatedMinutes);
  const start = timeLabel(schedule.time);
  if (estimate === null) return start;
  return `${start} - ${timeLabel(timeText(Math.min(23 * 60 + 59, minutesOf(schedule.time) + estimate)))}`;
}

function recurrenceChip(task: Task, now: number): string | null {
  if (!task.recurrence) return null;
  const label = recurrenceLabel(task.recurrence);
  const missed = missedDates(task, todayKey(now)).length;
  if (missed > 0) return label + t("tasks:row.missed", { count: missed });
  const done = task.recurrence.completions.length;
  return done > 0 ? label + t("tasks:row.doneCount", { count: done }) : label;
}

function dragClasses(id: string, actions: RowActions) {
  const state = actions.dragState;
  if (!state) return undefined;
  return classNames(
    state.draggingId === id && "is-dragging",
    state.dropTargetId === id && state.dropMode === "nest" && "is-nest-target",
    state.dropTargetId === id && state.dropMode === "before" && "is-drop-before",
    state.dropTargetId === id && state.dropMode === "after" && "is-drop-after",
  );
}

interface TaskRowProps {
  task: Task;
  actions: RowActions;
  subtasks?: Task[];
  expanded?: boolean;
  onToggleExpanded?: () => void;
}

export const TaskRow = memo(function TaskRow({ task, actions, subtasks, expanded, onToggleExpanded }: TaskRowProps) {
  const categories = useContext(CategoryMapContext);
  const category = task.categoryId ? categories.get(task.categoryId) : undefined;
  const closed = isClosed(task);
  const overdue = !closed && isOverdue(task, actions.now);
  const title = task.title || t("tasks:row.untitled");
  const steps = subtasks && subtasks.length > 0 ? progressOf(subtasks) : null;
  const share = shareLabel(task);
  const time = endLabel(task);
  const repeat = recurrenceChip(task, actions.now);
  const menu = useContextMenu({
    contextMenuTitle: task.title || t("tasks:row.untitledTask"),
    contextMenuSubtitle: energyLabel(task.energyLevel),
    getContextMenuItems: (): ContextMenuItem[] => [
      { id: "open", label: t("tasks:row.openDetails"), onSelect: () => actions.onOpen(task) },
      {
        id: "status",
        label: t("tasks:row.markAs", { status: t(`tasks:status.${nextStatus(task.status)}`).toLowerCase() }),
        onSelect: () => (actions.onSetStatus ? actions.onSetStatus(task, nextStatus(task.status)) : actions.onToggle(task)),
      },
      ...(actions.onReference ? [{ id: "reference", label: t("tasks:row.reference"), onSelect: () => actions.onReference!(task) }] : []),
      { id: "sep", type: "separator" as const },
      { id: "delete", label: t("tasks:row.deleteTask"), danger: true, onSelect: () => actions.onDelete(task) },
    ],
  });
  return (
    <div
      className={classNames("task-row", closed && "is-closed", overdue && "is-overdue", dragClasses(task.id, actions))}
      role="listitem"
      data-testid="task-row"
      data-arrows="horizontal"
      data-occurrence={task.occurrenceDate}
      {...actions.dragProps?.(task.id)}
      onContextMenu={menu.onContextMenu}
    >
      <span className={`task-row__stripe cat--${categoryColorOf(task.categoryId, categories)}`} aria-hidden="true" />
      <button
        type="button"
        className={classNames("task-check", closed && "is-closed", overdue && "is-overdue")}
        aria-label={task.status === "done" || closed ? t("tasks:row.markTodo") : t("tasks:row.markDone")}
        aria-pressed={closed}
        data-testid="task-check"
        onClick={() => actions.onToggle(task)}
      />
      <button type="button" className="task-row__main" data-arrow-stop onClick={() => actions.onOpen(task)}>
        <span className={classNames("task-row__title", closed && "is-closed", !task.title && "is-untitled")} data-testid="task-title-text">
          {title}
        </span>
        <span className="task-row__chips">
          {category && (
            <span className={`task-chip task-chip--category cat--${category.color}`} title={category.name}>
              <CategoryIcon icon={category.icon} size={12} />
              <span>{category.name}</span>
            </span>
          )}
          {repeat && (
            <span className="task-chip" data-testid="task-repeat-chip">
              ↻ {repeat}
            </span>
          )}
          {share && <span className="task-chip task-chip--share">{share}</span>}
        </span>
      </button>
      {steps && (
        <button
          type="button"
          className={classNames("task-chip task-chip--steps", expanded && "is-open")}
          aria-expanded={expanded}
          aria-label={t(expanded ? "tasks:row.hideSubtasks" : "tasks:row.showSubtasks", { ...steps })}
          onClick={onToggleExpanded}
        >
          {t("tasks:row.steps", { ...steps })}
        </button>
      )}
      {time && <span className={classNames("task-row__time", overdue && "is-overdue")}>{time}</span>}
    </div>
  );
});

interface ListRowProps {
  entry: ListEntry;
  actions: RowActions;
  expanded: boolean;
  onToggleExpanded: () => void;
  onCompleteList: (entry: ListEntry) => void;
}

export function ListRow({ entry, actions, expanded, onToggleExpanded, onCompleteList }: ListRowProps) {
  const categories = useContext(CategoryMapContext);
  const list = entry.task;
  const category = list.categoryId ? categories.get(list.categoryId) : undefined;
  const title = list.title || t("tasks:page.untitledList");
  const summary = entry.borrowed
    ? t("tasks:page.borrowedSummary", { open: entry.openInScope, remaining: entry.progress.total - entry.progress.done })
    : progressText(entry.progress);
  const menu = useContextMenu({
    contextMenuTitle: title,
    contextMenuSubtitle: t("tasks:row.stepsDone", { ...entry.progress }),
    getContextMenuItems: (): ContextMenuItem[] => [
      { id: "open", label: t("tasks:row.openList"), onSelect: () => actions.onOpen(list) },
      {
        id: "complete",
        label: t(entry.complete ? "tasks:row.reopenList" : "tasks:row.completeList"),
        onSelect: () => onCompleteList(entry),
      },
      ...(actions.onReference ? [{ id: "reference", label: t("tasks:row.reference"), onSelect: () => actions.onReference!(list) }] : []),
      { id: "sep", type: "separator" as const },
      { id: "delete", label: t("tasks:row.deleteList"), danger: true, onSelect: () => actions.onDelete(list) },
    ],
  });
  const listShare = shareLabel(list);
  return (
    <div
      className={classNames("list-row", entry.complete && "is-complete", entry.borrowed && "is-borrowed", dragClasses(list.id, actions))}
      role="listitem"
      data-testid="list-row"
      data-arrows="horizontal"
      {...actions.dragProps?.(list.id)}
      onContextMenu={menu.onContextMenu}
    >
      <button
        type="button"
        className={`list-row__toggle cat--${category ? category.color : "accent"}`}
        aria-expanded={expanded}
        aria-label={expanded ? t("tasks:row.hideSteps") : t("tasks:row.showSteps")}
        onClick={onToggleExpanded}
      >
        <span className={classNames("list-row__chevron", expanded && "is-open")} aria-hidden="true">
          ›
        </span>
        <ProgressRing done={entry.progress.done} total={entry.progress.total} />
      </button>
      <button type="button" className="task-row__main" data-arrow-stop onClick={() => actions.onOpen(list)}>
        <span className={classNames("list-row__title", entry.complete && "is-closed")} data-testid="list-title-text">
          {title}
        </span>
        {listShare && (
          <span className="list-row__share" title={listShare} aria-label={listShare}>
            <ShareIcon size={13} />
          </span>
        )}
        {category && (
          <span className={`task-chip task-chip--category cat--${category.color}`} title={category.name}>
            <CategoryIcon icon={category.icon} size={12} />
          </span>
        )}
      </button>
      <span className="list-row__summary">{summary}</span>
    </div>
  );
}

const MORE_ROWS = 240;
/** The margin below the window within which the list's end asks for more rows. */
const AHEAD_PX = 600;
/** No row is drawn lower than this (`.task-row`'s min-height). */
const ROW_MIN_HEIGHT_PX = 46;

/**
 * The rows that fill the window and the margin ahead, so that the end is not yet in reach
 * when they are first drawn: rows past them only cost the first paint.
 */
export const firstRows = () => Math.ceil((window.innerHeight + AHEAD_PX) / ROW_MIN_HEIGHT_PX) + 1;

/** How many of `total` rows to draw: a first screenful, then more as the end comes into view. */
export function useProgressiveCount(total: number, resetKey: string) {
  const [count, setCount] = useState(firstRows);
  const sentinel = useRef<HTMLDivElement>(null);
  useEffect(() => setCount(firstRows()), [resetKey]);
  useEffect(() => {
    const element = sentinel.current;
    if (!element || count >= total || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setCount((value) => value + MORE_ROWS);
      },
      { rootMargin: `${AHEAD_PX}px` },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [count, total]);
  return { count: Math.min(count, total), sentinel };
}

interface RowListProps {
  items: Task[];
  actions: RowActions;
  resetKey: string;
}

const rowKey = (task: Task) => `${task.id}|${task.occurrenceDate ?? ""}`;

/** Tasks with their steps indented under them, drawn a screenful at a time. */
export function TaskRowList({ items, actions, resetKey }: RowListProps) {
  const [open, setOpen] = useState<Set<string>>(new Set());
  // The page renders again for changes that leave its rows as they were (the clock, the overlays' load).
  const rows = useMemo(() => topLevelRows(items), [items]);
  const { count, sentinel } = useProgressiveCount(rows.length, resetKey);
  return (
    <div className="task-list" role="list">
      {rows.slice(count).map(({ task, subtasks }) => {
        const expanded = open.has(task.id);
        return (
          <div key={rowKey(task)} className="task-list__item">
            <TaskRow
              task={task}
              actions={actions}
              subtasks={subtasks}
              expanded={expanded}
              onToggleExpanded={() =>
                setOpen((current) => {
                  const next = new Set(current);
                  if (next.has(task.id)) next.delete(task.id);
                  else next.add(task.id);
                  return next;
                })
              }
            />
            {expanded && (
              <div className="task-list__steps" role="list">
                {subtasks.map((step) => (
                  <TaskRow key={rowKey(step)} task={step} actions={actions} />
                ))}
              </div>
            )}
          </div>
        );
      })}
      {count < rows.length && <div ref={sentinel} className="task-list__more" aria-hidden="true" />}
    </div>
  );
}
