// The Tasks page: one window of tasks at a time, filters, rows that check off,
// expand and nest, list sections, the composer and the task panel.
import { useCallback, useEffect, useMemo, useState, type ReactNode } from "react";
import { t } from "../../appearance/i18n";
import { atLeast, usePaneSize } from "../../frame/paneSize";
import type { PageProps } from "../../frame/pageTypes";
import { Header } from "../../widgets/Header";
import { PillTabs } from "../../widgets/PillTabs";
import { useCategoryMap } from "../categories";
import { inferEnergy } from "../energy";
import { useOverlayMap } from "../overlays";
import { skipOccurrencePatch, toggleTaskCompletion } from "../recurrence";
import type { Task, TaskStatus } from "../taskRecord";
import { useTasks } from "../taskStore";
import { completeListPlan, idsWithSteps, listEntryFor, nestRefusalText, tasksInView, type ListEntry, type TaskView } from "../taskWindows";
import "./tasks.css";
import { DayGlance } from "./DayGlance";
import { TaskPageQuestions } from "./TaskDialogs";
import { TaskComposer } from "./TaskComposer";
import { TaskFilters, type FilterState } from "./TaskFilters";
import { countsAt } from "../firstScreen";
import { FirstScreenRows, useFirstScreenAhead, useKeepFirstScreen } from "./FirstScreenRows";
import { TaskPanel } from "./TaskPanel";
import { CategoryMapContext, type RowActions } from "./TaskRows";
import { ClosedSection, GroupedRows, ListsView, openOnly, toggleIn, WeekGroups, type ListToggles } from "./TaskListViews";
import { useTaskNestDrag } from "./useTaskNestDrag";
import { useNewTaskShortcut, useTaskWindow } from "./useTaskWindow";
import { useNow } from "../../widgets/useNow";

const LONG_WINDOW = 9;
const DEFAULT_FILTERS: FilterState = { status: "all", category: "all", tag: "all", sort: "due" };
const isDefault = (filters: FilterState) =>
  filters.status === DEFAULT_FILTERS.status &&
  filters.category === DEFAULT_FILTERS.category &&
  filters.tag === DEFAULT_FILTERS.tag &&
  filters.sort === DEFAULT_FILTERS.sort;

interface PendingDelete {
  id: string;
  occurrenceDate?: string;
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
  const [filters, setFilters] = useState<FilterState>(DEFAULT_FILTERS);
  const [toggledLists, setToggledLists] = useState<Set<string>>(new Set());
  const [composerOpen, setComposerOpen] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<PendingDelete | null>(null);
  const [draftToDiscard, setDraftToDiscard] = useState<string | null>(null);
  const [nestMessage, setNestMessage] = useState<string | null>(null);
  const [splitCreatedId, setSplitCreatedId] = useState<string | null>(null);

  useEffect(() => {
    if (context.taskId !== undefined) setSelectedId(context.taskId);
  }, [context.taskId]);

  const { effective, byId, steps, listTotal, overdueCount, effectiveView, inWindow, secondary, tags, closed, open, grouped } =
    useTaskWindow(tasks, overlays, view, filters, now);
  const selected = selectedId ? byId.get(selectedId) : undefined;
  // The first screen the last run kept is drawn, and kept again, for the default view alone.
  const defaultWindow = view === "inbox" && effectiveView === "inbox" && isDefault(filters);
  const ahead = useFirstScreenAhead(loaded);
  useKeepFirstScreen(loaded && defaultWindow && grouped ? { grouped, effective, overdue: overdueCount, lists: listTotal, now } : null);
  // Before the list, the tabs count what the kept screen knows to stand.
  const aheadCounts = ahead && defaultWindow ? countsAt(ahead, now) : null;
  const overdueShown = loaded ? overdueCount : (aheadCounts?.overdue ?? 0);
  const listsShown = loaded ? listTotal : aheadCounts?.lists;

  useEffect(() => {
    setTitle(selected ? t("tasks:page.tabTitle", { title: selected.title.trim() || t("tasks:form.untitled") }) : undefined);
  }, [selected?.title, selected !== undefined]);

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
    setToggledLists(new Set());
  };
  const lists: ListToggles = { toggled: toggledLists, toggle: (key) => setToggledLists((set) => toggleIn(set, key)) };

  useNewTaskShortcut(size.visible, () => setComposerOpen(true));

  const closePanelAsked = () => {
    if (selected && selected.title.trim() === "") {
      setDraftToDiscard(selected.id);
      return;
    }
    closePanel();
  };

  // ---- rendering
  const viewLabel = (kind: TaskView) => t(`tasks:page.${kind === "overdue" ? "inbox" : kind}`);
  const tabs = [
    { value: "inbox" as TaskView, label: t("tasks:page.inbox") },
    { value: "today" as TaskView, label: t("tasks:page.today") },
    { value: "week" as TaskView, label: t("tasks:page.week") },
    ...(overdueShown > 0
      ? [{ value: "overdue" as TaskView, label: t("tasks:page.overdue", { count: overdueShown }), tone: "rose" as const, leadingDot: true }]
      : []),
    // Before the first list the page knows no count but the kept screen's: it shows none rather than a wrong one.
    { value: "lists" as TaskView, label: t("tasks:page.lists"), count: listsShown, dividerBefore: true },
  ];

  let body: ReactNode;
  if (!loaded && tasks.length === 0) {
    // The first list is on its way: the window is not known to be empty.
    body =
      ahead && defaultWindow ? (
        <FirstScreenRows
          screen={ahead}
          actions={actions}
          lists={lists}
          resetKey={`${effectiveView}:${filters.sort}:${filters.status}:${filters.category}:${filters.tag}`}
          onCompleteList={completeList}
        />
      ) : null;
  } else if (loaded && tasks.length === 0) {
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
    body = (
      <ListsView
        effective={effective}
        filters={filters}
        secondary={secondary}
        actions={actions}
        lists={lists}
        categoryMap={categoryMap}
        onCompleteList={completeList}
        onOpen={openTask}
        onNewList={() => setComposerOpen(true)}
      />
    );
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
          <WeekGroups
            open={open}
            effective={effective}
            sort={filters.sort}
            now={now}
            actions={actions}
            lists={lists}
            onCompleteList={completeList}
          />
        ) : (
          <GroupedRows
            grouped={grouped!}
            actions={actions}
            lists={lists}
            expandedByDefault={effectiveView === "inbox"}
            sectionPrefix=""
            resetKey={`${effectiveView}:${filters.sort}:${filters.status}:${filters.category}:${filters.tag}`}
            onCompleteList={completeList}
          />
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
        <ClosedSection key={effectiveView} closed={closed} actions={actions} resetKey={`closed:${effectiveView}`} />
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
