// The Tasks page: one window of tasks at a time, filters, rows that check off,
// expand and nest, list sections, the composer and the task panel.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { atLeast, usePaneSize } from "../../frame/paneSize";
import type { PageProps } from "../../frame/pageTypes";
import { Header } from "../../widgets/Header";
import { PillTabs } from "../../widgets/PillTabs";
import { useCategoryMap } from "../categories";
import { inferEnergy } from "../energy";
import { applyOverlay, useOverlayMap } from "../overlays";
import { skipOccurrencePatch, toggleTaskCompletion } from "../recurrence";
import type { Task, TaskStatus } from "../taskRecord";
import { useTasks } from "../taskStore";
import {
  allLists,
  completeListPlan,
  filterTasks,
  groupByDay,
  groupForDisplay,
  hasSecondaryFilters,
  idsWithSteps,
  isClosed,
  listCount,
  listEntryFor,
  listLastActivity,
  nestRefusalText,
  sortTasks,
  stepIndex,
  tasksInView,
  type GroupedWindow,
  type ListEntry,
  type TaskView,
} from "../taskWindows";
import "./tasks.css";
import { DayGlance } from "./DayGlance";
import { TaskPageQuestions } from "./TaskDialogs";
import { TaskComposer } from "./TaskComposer";
import { TaskFilters, type FilterState } from "./TaskFilters";
import { TaskPanel } from "./TaskPanel";
import { CategoryMapContext, ListRow, TaskRow, TaskRowList, type RowActions } from "./TaskRows";
import { useTaskNestDrag } from "./useTaskNestDrag";
import { useNow } from "../../widgets/useNow";

const LONG_WINDOW = 9;

interface PendingDelete {
  id: string;
  occurrenceDate?: string;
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

export default function TasksPage({ context, updateContext, setTitle }: PageProps) {
  const { tasks, loaded, create, update, remove } = useTasks();
  const overlays = useOverlayMap();
  const categoryMap = useCategoryMap();
  const categories = useMemo(() => [...categoryMap.values()], [categoryMap]);
  const size = usePaneSize();
  const now = useNow();

  const [selectedId, setSelectedId] = useState<string | null>(context.taskId ?? null);
  const [openedOccurrence, setOpenedOccurrence] = useState<string | undefined>(undefined);
  const [view, setView] = useState<TaskView>("inbox");
  const [filters, setFilters] = useState<FilterState>({ status: "all", category: "all", tag: "all", sort: "due" });
  const [collapsedDays, setCollapsedDays] = useState<Set<string>>(new Set());
  const [toggledLists, setToggledLists] = useState<Set<string>>(new Set());
  const [closedOpen, setClosedOpen] = useState(false);
  const [composerOpen, setComposerOpen] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<PendingDelete | null>(null);
  const [draftToDiscard, setDraftToDiscard] = useState<string | null>(null);
  const [nestMessage, setNestMessage] = useState<string | null>(null);
  const [splitCreatedId, setSplitCreatedId] = useState<string | null>(null);

  useEffect(() => {
    if (context.taskId !== undefined) setSelectedId(context.taskId);
  }, [context.taskId]);

  const effective = useMemo(() => (overlays.size === 0 ? tasks : tasks.map((task) => applyOverlay(task, overlays))), [tasks, overlays]);
  const byId = useMemo(() => new Map(tasks.map((task) => [task.id, task])), [tasks]);
  const steps = useMemo(() => stepIndex(effective), [effective]);
  const selected = selectedId ? byId.get(selectedId) : undefined;

  useEffect(() => {
    setTitle(selected ? t("tasks:page.tabTitle", { title: selected.title.trim() || t("tasks:form.untitled") }) : undefined);
  }, [selected?.title, selected !== undefined]);

  const overdueCount = useMemo(() => tasksInView(effective, "overdue", {}, now).length, [effective, now]);
  const effectiveView: TaskView = view === "overdue" && overdueCount === 0 ? "inbox" : view;
  const dateView = effectiveView === "lists" ? "today" : effectiveView;
  const inWindow = useMemo(() => tasksInView(effective, dateView, { includeCompletedOccurrences: true }, now), [effective, dateView, now]);
  const secondary = hasSecondaryFilters(filters.status, filters.category, filters.tag);
  const tags = useMemo(() => [...new Set(effective.flatMap((task) => task.tags))].sort(), [effective]);

  const shown = useMemo(() => {
    return sortTasks(filterTasks(inWindow, filters.status, filters.category, filters.tag), filters.sort);
  }, [inWindow, filters.status, filters.category, filters.tag, filters.sort]);

  const { closed, open } = useMemo(() => {
    const closedTop = shown.filter((task) => isClosed(task) && !(task.parentId && byId.has(task.parentId)) && !steps.has(task.id));
    const closedIds = new Set(closedTop.map((task) => task.id));
    return { closed: closedTop, open: shown.filter((task) => !closedIds.has(task.id)) };
  }, [shown, byId, steps]);

  const openOnly = (list: Task[]) => list.filter((task) => !isClosed(task));
  const grouped = useMemo(
    () => (effectiveView === "week" || effectiveView === "lists" ? null : groupForDisplay(open, effective, filters.sort)),
    [effectiveView, open, effective, filters.sort],
  );

  // ---- actions
  const openTask = useCallback(
    (task: Task) => {
      setSelectedId(task.id);
      setOpenedOccurrence(task.occurrenceDate);
      updateContext({ taskId: task.id });
    },
    [updateContext],
  );

  const closePanel = useCallback(() => {
    setSelectedId(null);
    setOpenedOccurrence(undefined);
    setSplitCreatedId(null);
    updateContext({ taskId: undefined });
  }, [updateContext]);

  const completeList = useCallback(
    (entry: ListEntry) => {
      const plan = completeListPlan(entry, steps.get(entry.task.id) ?? []);
      for (const step of plan.steps) update(step.id, { status: step.status });
      if (plan.cycleListTask) update(entry.task.id, toggleTaskCompletion(entry.task));
    },
    [steps, update],
  );

  const cycleStatus = useCallback(
    (task: Task) => {
      const own = steps.get(task.id);
      if (own && own.length > 0) completeList(listEntryFor(task, own));
      else update(task.id, toggleTaskCompletion(task));
    },
    [steps, update, completeList],
  );

  const setStatus = useCallback((task: Task, status: TaskStatus) => update(task.id, { status }), [update]);
  const askDelete = useCallback((task: Task) => setPendingDelete({ id: task.id, occurrenceDate: task.occurrenceDate }), []);

  const deleteWithSteps = (id: string) => {
    for (const doomed of idsWithSteps(tasks, id)) remove(doomed);
    if (selectedId === id) closePanel();
  };

  const nest = useTaskNestDrag(effective, (child, parent) => update(child, { parentId: parent }), {
    onRefuse: (reason) => setNestMessage(nestRefusalText(reason)),
  });

  const actions: RowActions = useMemo(
    () => ({
      onOpen: openTask,
      onToggle: cycleStatus,
      onDelete: askDelete,
      onSetStatus: setStatus,
      dragProps: nest.rowProps,
      dragState: { draggingId: nest.draggingId, dropTargetId: nest.dropTargetId, dropMode: nest.dropMode },
      now,
    }),
    [openTask, cycleStatus, askDelete, setStatus, nest.rowProps, nest.draggingId, nest.dropTargetId, nest.dropMode, now],
  );

  const submitComposer = (draft: Task, stepTitles: string[], effortPicked: boolean) => {
    const created = create(draft);
    for (const title of stepTitles) create({ title, parentId: created.id });
    setComposerOpen(false);
    if (!effortPicked) {
      inferEnergy(created.title)
        .then(({ energyLevel }) => update(created.id, { energyLevel }))
        .catch(() => {});
    }
  };

  const changeView = (next: TaskView) => {
    if (next === "overdue") setFilters((current) => ({ ...current, status: "all" }));
    setView(next);
    setCollapsedDays(new Set());
    setToggledLists(new Set());
    setClosedOpen(false);
  };

  const toggleIn = (set: Set<string>, key: string) => {
    const next = new Set(set);
    if (next.has(key)) next.delete(key);
    else next.add(key);
    return next;
  };

  useEffect(() => {
    if (!size.visible) return;
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "n") {
        event.preventDefault();
        setComposerOpen(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [size.visible]);

  const closePanelAsked = () => {
    if (selected && selected.title.trim() === "") {
      setDraftToDiscard(selected.id);
      return;
    }
    closePanel();
  };

  // ---- rendering
  const renderGrouped = (grouped: GroupedWindow, sectionPrefix: string, resetKey: string) => (
    <>
      {grouped.lists.map((entry) => {
        const key = `${sectionPrefix}${entry.task.id}`;
        const expandedByDefault = effectiveView === "inbox";
        const expanded = toggledLists.has(key) ? !expandedByDefault : expandedByDefault;
        return (
          <ListSection
            key={key}
            entry={entry}
            actions={actions}
            expanded={expanded}
            onToggle={() => setToggledLists((set) => toggleIn(set, key))}
            onCompleteList={completeList}
          />
        );
      })}
      <TaskRowList items={grouped.rows} actions={actions} resetKey={resetKey} />
    </>
  );

  const viewLabel = (kind: TaskView) => t(`tasks:page.${kind === "overdue" ? "inbox" : kind}`);
  const tabs = [
    { value: "inbox" as TaskView, label: t("tasks:page.inbox") },
    { value: "today" as TaskView, label: t("tasks:page.today") },
    { value: "week" as TaskView, label: t("tasks:page.week") },
    ...(overdueCount > 0
      ? [{ value: "overdue" as TaskView, label: t("tasks:page.overdue", { count: overdueCount }), tone: "rose" as const, leadingDot: true }]
      : []),
    { value: "lists" as TaskView, label: t("tasks:page.lists"), count: listCount(effective), dividerBefore: true },
  ];

  let body: ReactNode;
  if (loaded && tasks.length === 0) {
    body = (
      <div className="tasks-empty" data-testid="tasks-empty">
        <div className="eyebrow">{t("tasks:page.ledgerEyebrow")}</div>
        <h2 className="tasks-empty__title">{t("tasks:page.blankLedger")}</h2>
        <p className="tasks-empty__body">{t("tasks:page.blankLedgerBody")}</p>
        <button type="button" className="button button--primary" onClick={() => setComposerOpen(true)}>
          {t("tasks:page.newEntry")}
        </button>
      </div>
    );
  } else if (effectiveView === "lists") {
    body = listsView();
  } else {
    const openCount = openOnly(open).length;
    const emptyWindow = open.length === 0 && closed.length === 0;
    body = (
      <>
        {emptyWindow ? (
          <div className="tasks-empty tasks-empty--window">
            <p className="tasks-empty__body">
              {secondary ? t("tasks:page.nothingMatches") : t("tasks:page.nothingOnPage", { view: viewLabel(effectiveView).toLowerCase() })}
            </p>
            {!secondary && (
              <button type="button" className="pill-button" onClick={() => changeView("week")}>
                {t("tasks:page.tryWider")}
              </button>
            )}
          </div>
        ) : effectiveView === "week" ? (
          groupByDay(open, now).map((group) => {
            const collapsed = collapsedDays.has(group.id);
            const openItems = openOnly(group.items).length;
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
                  <span className="day-group__count">{t("tasks:page.tasksCount", { count: openItems })}</span>
                </button>
                {!collapsed &&
                  renderGrouped(groupForDisplay(group.items, effective, filters.sort), `${group.id}:`, `${effectiveView}:${group.id}`)}
              </section>
            );
          })
        ) : (
          renderGrouped(grouped!, "", `${effectiveView}:${filters.sort}:${filters.status}:${filters.category}:${filters.tag}`)
        )}
        {openCount > LONG_WINDOW && <p className="tasks-note">{t("tasks:page.thinIt")}</p>}
        {nestMessage && (
          <div className="tasks-note tasks-note--refusal" role="status">
            <span>{nestMessage}</span>
            <button type="button" className="pill-button" onClick={() => setNestMessage(null)}>
              {t("tasks:nesting.dismiss")}
            </button>
          </div>
        )}
        {closed.length > 0 && (
          <section className="closed-section">
            <button
              type="button"
              className="closed-section__head"
              aria-expanded={closedOpen}
              data-testid="closed-section"
              onClick={() => setClosedOpen(!closedOpen)}
            >
              <span>{t("tasks:page.closed")}</span>
              <span className="closed-section__count">{String(closed.length).padStart(2, "0")}</span>
            </button>
            {closedOpen && <TaskRowList items={closed} actions={actions} resetKey={`closed:${effectiveView}`} />}
          </section>
        )}
      </>
    );
  }

  function listsView() {
    const lists = allLists(effective).map((entry) =>
      secondary ? { ...entry, steps: filterTasks(entry.steps, filters.status, filters.category, filters.tag) } : entry,
    );
    if (lists.length === 0) {
      return (
        <div className="tasks-empty">
          <div className="eyebrow">{t("tasks:page.lists")}</div>
          <h2 className="tasks-empty__title">{t("tasks:page.noListsTitle")}</h2>
          <p className="tasks-empty__body">{t("tasks:page.noListsBody")}</p>
          <button type="button" className="button button--primary" onClick={() => setComposerOpen(true)}>
            {t("tasks:page.newList")}
          </button>
        </div>
      );
    }
    const openLists = lists.filter((entry) => !entry.complete);
    const doneLists = lists.filter((entry) => entry.complete);
    return (
      <>
        {openLists.map((entry) => {
          const expanded = !toggledLists.has(entry.task.id);
          return (
            <ListSection
              key={entry.task.id}
              entry={entry}
              actions={actions}
              expanded={expanded}
              onToggle={() => setToggledLists((set) => toggleIn(set, entry.task.id))}
              onCompleteList={completeList}
            />
          );
        })}
        <button type="button" className="new-list-button" onClick={() => setComposerOpen(true)}>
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
                <button key={entry.task.id} type="button" className="completed-list-chip" onClick={() => openTask(entry.task)}>
                  <span className={`cat-dot cat--${categoryMap.get(entry.task.categoryId ?? "")?.color ?? "none"}`} />
                  <s>{entry.task.title || t("tasks:page.untitledList")}</s>
                  <span>{`${entry.progress.done}/${entry.progress.total}`}</span>
                  <span className="completed-list-chip__date">
                    {formatDate(listLastActivity(entry), { day: "numeric", month: "short" })}
                  </span>
                </button>
              ))}
            </div>
          </section>
        )}
      </>
    );
  }

  const pending = pendingDelete ? byId.get(pendingDelete.id) : undefined;
  const pendingSteps = pending ? (steps.get(pending.id)?.length ?? 0) : 0;

  return (
    <CategoryMapContext.Provider value={categoryMap}>
      <div className="page tasks-page" data-testid="page-tasks" data-loaded={loaded}>
        <Header
          title={t("tasks:page.title")}
          actions={
            <button
              type="button"
              className="button button--primary"
              aria-label={t("tasks:page.addTask")}
              data-testid="tasks-new"
              onClick={() => setComposerOpen(true)}
            >
              {t("tasks:page.newEntry")}
            </button>
          }
        />
        <div className="tasks-bar" data-region>
          <PillTabs value={effectiveView} onChange={changeView} options={tabs} ariaLabel={t("tasks:page.views")} />
          <span className="tasks-bar__spacer" />
          {filters.sort !== "due" && atLeast(size.sizeClass, "md") && <span className="tasks-bar__note">{t("tasks:page.sortNewest")}</span>}
          <TaskFilters
            value={filters}
            onChange={(patch) => setFilters((current) => ({ ...current, ...patch }))}
            categories={categories}
            tags={tags}
          />
        </div>
        <div className="tasks-body" data-region data-arrows="vertical" data-testid="tasks-body">
          {body}
        </div>
        {effectiveView === "today" && tasks.length > 0 && size.sizeClass === "lg" && (
          <DayGlance
            tasks={inWindow}
            overdue={tasksInView(effective, "overdue", {}, now)}
            now={now}
            onOpen={openTask}
            onToggle={cycleStatus}
          />
        )}
      </div>
      {composerOpen && <TaskComposer tasks={effective} onSubmit={submitComposer} onClose={() => setComposerOpen(false)} />}
      {selected && (
        <TaskPanel
          key={selected.id}
          task={selected}
          tasks={effective}
          onChange={(patch) => update(selected.id, patch)}
          onClose={closePanelAsked}
          onDelete={() => setPendingDelete({ id: selected.id, occurrenceDate: openedOccurrence })}
          onCreateSubtask={(title, parentId) => create({ title, parentId })}
          onCycleStatus={cycleStatus}
          onDeleteSubtask={(id) => remove(id)}
          onOpenTask={(id) => {
            const task = byId.get(id);
            if (task) openTask(task);
          }}
          openedOccurrenceDate={openedOccurrence}
          skipInitialRecurringGate={splitCreatedId === selected.id}
          onSplitRecurring={(originalPatch, futureTask) => {
            update(selected.id, originalPatch);
            const created = create(futureTask);
            setSplitCreatedId(created.id);
            setSelectedId(created.id);
            setOpenedOccurrence(undefined);
            updateContext({ taskId: created.id });
          }}
        />
      )}
      <TaskPageQuestions
        pending={pending}
        occurrenceDate={pendingDelete?.occurrenceDate}
        stepCount={pendingSteps}
        onSkipOccurrence={(task, date) => update(task.id, skipOccurrencePatch(task, date))}
        onDeleteWithSteps={deleteWithSteps}
        onDeleteSettled={() => setPendingDelete(null)}
        draftId={draftToDiscard}
        onDraftSettled={() => {
          setDraftToDiscard(null);
          closePanel();
        }}
      />
    </CategoryMapContext.Provider>
  );
}
