// The bodies of the Tasks page's windows: lists with their steps, rows grouped
// by day for the week, the closed section, and the page of all lists.
import { useState } from "react";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import type { Category } from "../categories";
import type { Task } from "../taskRecord";
import {
  allLists,
  filterTasks,
  groupByDay,
  groupForDisplay,
  isClosed,
  listLastActivity,
  type ListEntry,
  type TaskSort,
} from "../taskWindows";
import type { FilterState } from "./TaskFilters";
import { ListRow, TaskRow, TaskRowList, type RowActions } from "./TaskRows";

export const openOnly = (list: Task[]) => list.filter((task) => !isClosed(task));

/** The set with the key added, or taken out when it was there. */
export function toggleIn(set: Set<string>, key: string): Set<string> {
  const next = new Set(set);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

function ListSection({
  entry,
  actions,
  expanded,
  onToggle,
  onCompleteList,
}: {
  entry: ListEntry;
  actions: RowActions;
  expanded: boolean;
  onToggle: () => void;
  onCompleteList: (entry: ListEntry) => void;
}) {
  return (
    <div className="list-section">
      <ListRow entry={entry} actions={actions} expanded={expanded} onToggleExpanded={onToggle} onCompleteList={onCompleteList} />
      {expanded && entry.steps.length > 0 && (
        <div className="list-section__steps" role="list">
          {entry.steps.map((step) => (
            <TaskRow key={`${step.id}|${step.occurrenceDate ?? ""}`} task={step} actions={actions} />
          ))}
        </div>
      )}
    </div>
  );
}

/** Which lists the user opened or closed against their default, by key. */
export interface ListToggles {
  toggled: Set<string>;
  toggle(key: string): void;
}

interface GroupedProps {
  grouped: ReturnType<typeof groupForDisplay>;
  actions: RowActions;
  lists: ListToggles;
  /** Lists start open in the inbox and closed elsewhere. */
  expandedByDefault: boolean;
  sectionPrefix: string;
  resetKey: string;
  onCompleteList(entry: ListEntry): void;
}

export function GroupedRows({ grouped, actions, lists, expandedByDefault, sectionPrefix, resetKey, onCompleteList }: GroupedProps) {
  return (
    <>
      {grouped.lists.map((entry) => {
        const key = `${sectionPrefix}${entry.task.id}`;
        return (
          <ListSection
            key={key}
            entry={entry}
            actions={actions}
            expanded={lists.toggled.has(key) ? !expandedByDefault : expandedByDefault}
            onToggle={() => lists.toggle(key)}
            onCompleteList={onCompleteList}
          />
        );
      })}
      <TaskRowList items={grouped.rows} actions={actions} resetKey={resetKey} />
    </>
  );
}

interface WeekProps {
  open: Task[];
  effective: Task[];
  sort: TaskSort;
  now: number;
  actions: RowActions;
  lists: ListToggles;
  onCompleteList(entry: ListEntry): void;
}

/** The week's open tasks by day, each day folding away on its head. */
export function WeekGroups({ open, effective, sort, now, actions, lists, onCompleteList }: WeekProps) {
  const [collapsedDays, setCollapsedDays] = useState<Set<string>>(new Set());
  return groupByDay(open, now).map((group) => {
    const collapsed = collapsedDays.has(group.id);
    return (
      <section key={group.id} className="day-group">
        <button
          type="button"
          className="day-group__head"
          aria-expanded={!collapsed}
          onClick={() => setCollapsedDays((set) => toggleIn(set, group.id))}
        >
          {group.dayNumber && <span className="day-group__number">{group.dayNumber}</span>}
          <span className="day-group__label">{group.label}</span>
          <span className="day-group__count">{t("tasks:page.tasksCount", { count: openOnly(group.items).length })}</span>
        </button>
        {!collapsed && (
          <GroupedRows
            grouped={groupForDisplay(group.items, effective, sort)}
            actions={actions}
            lists={lists}
            expandedByDefault={false}
            sectionPrefix={`${group.id}:`}
            resetKey={`week:${group.id}`}
            onCompleteList={onCompleteList}
          />
        )}
      </section>
    );
  });
}

/** The window's done and dropped tasks, folded under one head. */
export function ClosedSection({ closed, actions, resetKey }: { closed: Task[]; actions: RowActions; resetKey: string }) {
  const [open, setOpen] = useState(false);
  if (closed.length === 0) return null;
  return (
    <section className="closed-section">
      <button
        type="button"
        className="closed-section__head"
        aria-expanded={open}
        data-testid="closed-section"
        onClick={() => setOpen(!open)}
      >
        <span>{t("tasks:page.closed")}</span>
        <span className="closed-section__count">{String(closed.length).padStart(2, "0")}</span>
      </button>
      {open && <TaskRowList items={closed} actions={actions} resetKey={resetKey} />}
    </section>
  );
}

interface ListsProps {
  effective: Task[];
  filters: FilterState;
  secondary: boolean;
  actions: RowActions;
  lists: ListToggles;
  categoryMap: ReadonlyMap<string, Category>;
  onCompleteList(entry: ListEntry): void;
  onOpen(task: Task): void;
  onNewList(): void;
}

/** Every list: the open ones with their steps, the finished ones as chips. */
export function ListsView({ effective, filters, secondary, actions, lists, categoryMap, onCompleteList, onOpen, onNewList }: ListsProps) {
  const entries = allLists(effective).map((entry) =>
    secondary ? { ...entry, steps: filterTasks(entry.steps, filters.status, filters.category, filters.tag) } : entry,
  );
  if (entries.length === 0) {
    return (
      <div className="tasks-empty">
        <div className="eyebrow">{t("tasks:page.lists")}</div>
        <h2 className="tasks-empty__title">{t("tasks:page.noListsTitle")}</h2>
        <p className="tasks-empty__body">{t("tasks:page.noListsBody")}</p>
        <button type="button" className="button button--primary" onClick={onNewList}>
          {t("tasks:page.newList")}
        </button>
      </div>
    );
  }
  const doneLists = entries.filter((entry) => entry.complete);
  return (
    <>
      {entries
        .filter((entry) => !entry.complete)
        .map((entry) => (
          <ListSection
            key={entry.task.id}
            entry={entry}
            actions={actions}
            expanded={!lists.toggled.has(entry.task.id)}
            onToggle={() => lists.toggle(entry.task.id)}
            onCompleteList={onCompleteList}
          />
        ))}
      <button type="button" className="new-list-button" onClick={onNewList}>
        + {t("tasks:page.newList")}
      </button>
      {doneLists.length > 0 && (
        <section className="completed-lists">
          <div className="completed-lists__head">
            <span>{t("tasks:page.completedLists")}</span>
            <span className="closed-section__count">{doneLists.length}</span>
          </div>
          <div className="completed-lists__chips" data-arrows="horizontal">
            {doneLists.map((entry) => (
              <button key={entry.task.id} type="button" className="completed-list-chip" onClick={() => onOpen(entry.task)}>
                <span className={`cat-dot cat--${categoryMap.get(entry.task.categoryId ?? "")?.color ?? "none"}`} />
                <s>{entry.task.title || t("tasks:page.untitledList")}</s>
                <span>{`${entry.progress.done}/${entry.progress.total}`}</span>
                <span className="completed-list-chip__date">{formatDate(listLastActivity(entry), { day: "numeric", month: "short" })}</span>
              </button>
            ))}
          </div>
        </section>
      )}
    </>
  );
}
