// The Calendar page: tasks on a time grid by day, week or month, scheduling
// zones tinted behind them, a day's agenda and the task panel beside it.
import { useCallback, useEffect, useMemo, useState } from "react";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { atLeast, usePaneSize } from "../../frame/paneSize";
import type { PageProps } from "../../frame/pageTypes";
import { createCell, memberOf } from "../../storage/cell";
import { useCategoryMap } from "../../tasks/categories";
import { addDays, localDayKey, mondayOf, monthKeyOf } from "../../tasks/calendarDays";
import { applyOverlay, useOverlayMap } from "../../tasks/overlays";
import { isOccurrenceCompleted, moveOccurrencePatch, skipOccurrencePatch, toggleTaskCompletion } from "../../tasks/recurrence";
import { timeText } from "../../tasks/schedule";
import { duplicateTask, type Task } from "../../tasks/taskRecord";
import { useTasks } from "../../tasks/taskStore";
import { idsWithSteps, stepIndex } from "../../tasks/taskWindows";
import { CategoryMapContext } from "../../tasks/views/TaskRows";
import { TaskPageQuestions } from "../../tasks/views/TaskDialogs";
import { TaskPanel } from "../../tasks/views/TaskPanel";
import "../../tasks/views/tasks.css";
import type { ContextMenuItem } from "../../widgets/ContextMenu";
import { SegmentedTabs } from "../../widgets/SegmentedTabs";
import { monthGridDates, tasksForRange, tasksOfDay } from "../calendarRange";
import { useZones } from "../zones";
import { useNow } from "../../widgets/useNow";
import "./calendar.css";
import { DayPanel } from "./DayPanel";
import { MonthView } from "./MonthView";
import { TimeGrid, type GridActions } from "./TimeGrid";
import { ZonesPanel } from "./ZonesPanel";

type CalendarView = "day" | "week" | "month";
const VIEWS: readonly CalendarView[] = ["day", "week", "month"];
const viewCell = createCell<CalendarView>({ key: "zintra.calendar.view", defaultValue: "week", parse: memberOf(VIEWS) });

const DAY_LENGTH = 1_440;

function shiftAnchor(view: CalendarView, anchor: string, direction: 1 | -1): string {
  if (view === "day") return addDays(anchor, direction);
  if (view === "week") return addDays(anchor, 7 * direction);
  const [year, month] = monthKeyOf(anchor).split("-").map(Number);
  const next = new Date(Date.UTC(year, month - 1 + direction, 1));
  return `${next.getUTCFullYear()}-${String(next.getUTCMonth() + 1).padStart(2, "0")}-01`;
}

export default function CalendarPage({ context, updateContext }: PageProps) {
  const { tasks, create, update, remove, loaded } = useTasks();
  const overlays = useOverlayMap();
  const categoryMap = useCategoryMap();
  const zones = useZones();
  const size = usePaneSize();
  const now = useNow();
  const today = localDayKey(now);
  const nowDate = new Date(now);
  const nowMinute = nowDate.getHours() * 60 + nowDate.getMinutes();

  const [storedView, setStoredView] = useState<CalendarView>(() => viewCell.read());
  const wide = atLeast(size.sizeClass, "lg");
  const view: CalendarView = storedView === "week" && !wide ? "day" : storedView;
  const [anchor, setAnchor] = useState(today);
  const [selected, setSelected] = useState(today);
  const [dayPanel, setDayPanel] = useState<string | null>(null);
  const [openTask, setOpenTask] = useState<{ id: string; occurrence?: string } | null>(context.taskId ? { id: context.taskId } : null);
  const [pendingDelete, setPendingDelete] = useState<{ id: string; occurrence?: string } | null>(null);
  const [draftToDiscard, setDraftToDiscard] = useState<string | null>(null);
  const [zonesOpen, setZonesOpen] = useState(false);
  const [splitCreatedId, setSplitCreatedId] = useState<string | null>(null);

  const effective = useMemo(() => (overlays.size === 0 ? tasks : tasks.map((task) => applyOverlay(task, overlays))), [tasks, overlays]);
  const byId = useMemo(() => new Map(tasks.map((task) => [task.id, task])), [tasks]);
  const steps = useMemo(() => stepIndex(effective), [effective]);

  const dates = useMemo(() => {
    if (view === "day") return [selected];
    if (view === "week") return Array.from({ length: 7 }, (_, index) => addDays(mondayOf(anchor), index));
    return monthGridDates(anchor);
  }, [view, anchor, selected]);
  // A day before the range too: a block that started then may still run into it.
  const rangeTasks = useMemo(
    () => tasksForRange(effective, addDays(dates[0], -1), dates[dates.length - 1], today, now),
    [effective, dates, today, now],
  );

  const chooseView = (next: CalendarView) => {
    viewCell.write(next);
    setStoredView(next);
    if (next === "day") setAnchor(selected);
  };

  const move = (direction: 1 | -1) => {
    const next = shiftAnchor(view, view === "day" ? selected : anchor, direction);
    setAnchor(next);
    if (view === "day") {
      setSelected(next);
      if (dayPanel) setDayPanel(next);
    }
  };

  const goToday = () => {
    setAnchor(today);
    setSelected(today);
    if (dayPanel) setDayPanel(today);
  };

  const openDay = (date: string) => {
    setSelected(date);
    setOpenTask(null);
    setDayPanel(date);
  };

  const showTask = useCallback(
    (task: Task) => {
      setDayPanel(null);
      setOpenTask({ id: task.id, occurrence: task.occurrenceDate });
      updateContext({ taskId: task.id });
    },
    [updateContext],
  );

  const closePanel = () => {
    setOpenTask(null);
    setSplitCreatedId(null);
    updateContext({ taskId: undefined });
  };

  const deleteWithSteps = (id: string) => {
    for (const doomed of idsWithSteps(tasks, id)) remove(doomed);
    if (openTask?.id === id) closePanel();
  };

  const apply = useCallback((task: Task, patch: Partial<Task>) => update(task.id, moveOccurrencePatch(task, patch)), [update]);

  const duplicate = useCallback(
    (task: Task) => {
      const copy = duplicateTask(byId.get(task.id) ?? task, { scheduledStart: task.scheduledStart });
      create(copy);
    },
    [byId, create],
  );

  const actions: GridActions = {
    openDay,
    openTask: showTask,
    create(date, start, end) {
      const from = Number.isFinite(start) ? start : 0;
      const to = Math.max(from + 15, Number.isFinite(end) ? end : from + 30);
      const made = create({
        title: "",
        scheduledStart: `${date}T${timeText(from)}`,
        estimatedMinutes: Math.min(DAY_LENGTH, Math.max(15, to - from)),
      });
      setDayPanel(null);
      setSelected(date);
      showTask(made);
    },
    apply,
    askDelete: (task) => setPendingDelete({ id: task.id, occurrence: task.occurrenceDate }),
    duplicate,
    menuItems(task): ContextMenuItem[] {
      const completed = isOccurrenceCompleted(task) || task.status === "done";
      const status: ContextMenuItem = task.recurrence
        ? {
            id: "status",
            label: t(completed ? "calendar:menu.reopenOccurrence" : "calendar:menu.completeOccurrence"),
            onSelect: () => update(task.id, toggleTaskCompletion(task)),
          }
        : {
            id: "status",
            label: t("calendar:menu.markAs", { status: t(`tasks:status.${task.status === "done" ? "todo" : "done"}`).toLowerCase() }),
            onSelect: () => update(task.id, { status: task.status === "done" ? "todo" : "done" }),
          };
      return [
        { id: "open", label: t("calendar:menu.open"), onSelect: () => showTask(task) },
        status,
        { id: "duplicate", label: t("calendar:menu.duplicate"), onSelect: () => duplicate(task) },
        { id: "sep", type: "separator" },
        {
          id: "delete",
          label: t("calendar:menu.delete"),
          danger: true,
          onSelect: () => setPendingDelete({ id: task.id, occurrence: task.occurrenceDate }),
        },
      ];
    },
  };

  const selectedTask = openTask ? byId.get(openTask.id) : undefined;
  useEffect(() => {
    if (openTask && loaded && !selectedTask) closePanel();
  }, [openTask, loaded, selectedTask]);

  const closePanelAsked = () => {
    if (selectedTask && selectedTask.title.trim() === "") setDraftToDiscard(selectedTask.id);
    else closePanel();
  };

  const pending = pendingDelete ? byId.get(pendingDelete.id) : undefined;
  const viewOptions = VIEWS.filter((option) => option !== "week" || wide).map((value) => ({
    value,
    label: t(`calendar:page.view.${value}`),
  }));

  const title =
    view === "month"
      ? formatDate(`${monthKeyOf(anchor)}-01`, { month: "long", year: "numeric" })
      : view === "week"
        ? formatDate(dates[0], { month: "long", year: "numeric" })
        : formatDate(selected, { month: "long", year: "numeric" });

  return (
    <CategoryMapContext.Provider value={categoryMap}>
      <div className="page calendar-page" data-testid="page-calendar" data-loaded={loaded} data-view={view}>
        <header className="cal-header" data-region data-arrows="horizontal">
          <div className="cal-header__titles">
            <div className="eyebrow">{t(`calendar:page.eyebrow.${view}`)}</div>
            <h1 className="cal-header__title">
              {t("calendar:page.title")} <span className="cal-header__range">{title}</span>
            </h1>
          </div>
          <div className="cal-header__nav">
            <button
              type="button"
              className="icon-button"
              aria-label={t("calendar:page.previous")}
              title={t("calendar:page.previous")}
              onClick={() => move(-1)}
            >
              ‹
            </button>
            <button type="button" className="button button--ghost" onClick={goToday}>
              {t("calendar:page.today")}
            </button>
            <button
              type="button"
              className="icon-button"
              aria-label={t("calendar:page.next")}
              title={t("calendar:page.next")}
              onClick={() => move(1)}
            >
              ›
            </button>
          </div>
          <span className="cal-header__spacer" />
          <button type="button" className="button button--ghost" data-testid="calendar-zones" onClick={() => setZonesOpen(true)}>
            {t("calendar:page.zones")}
          </button>
          <SegmentedTabs value={view} onChange={chooseView} options={viewOptions} ariaLabel={t("calendar:page.views")} />
        </header>
        <div className="cal-body">
          {view === "month" ? (
            <MonthView anchor={anchor} tasks={rangeTasks} today={today} selected={selected} onOpenDay={openDay} onOpenTask={showTask} />
          ) : (
            <TimeGrid
              key={view}
              variant={view}
              dates={dates}
              tasks={rangeTasks}
              zones={zones}
              today={today}
              nowMinute={nowMinute}
              dayCount={view === "day" ? tasksForRange(effective, selected, selected, today, now).length : undefined}
              actions={actions}
            />
          )}
        </div>
      </div>
      {dayPanel && (
        <DayPanel
          date={dayPanel}
          today={today}
          tasks={tasksOfDay(tasksForRange(effective, addDays(dayPanel, -1), dayPanel, today, now), dayPanel)}
          onClose={() => setDayPanel(null)}
          onOpenTask={showTask}
        />
      )}
      {zonesOpen && <ZonesPanel zones={zones} onClose={() => setZonesOpen(false)} />}
      {selectedTask && (
        <TaskPanel
          key={selectedTask.id}
          task={selectedTask}
          tasks={effective}
          onChange={(patch) => update(selectedTask.id, patch)}
          onClose={closePanelAsked}
          onDelete={() => setPendingDelete({ id: selectedTask.id, occurrence: openTask?.occurrence })}
          onCreateSubtask={(title, parentId) => create({ title, parentId })}
          onCycleStatus={(task) => update(task.id, toggleTaskCompletion(task))}
          onDeleteSubtask={(id) => remove(id)}
          onOpenTask={(id) => {
            const task = byId.get(id);
            if (task) showTask(task);
          }}
          openedOccurrenceDate={openTask?.occurrence}
          skipInitialRecurringGate={splitCreatedId === selectedTask.id}
          onSplitRecurring={(originalPatch, futureTask) => {
            update(selectedTask.id, originalPatch);
            const made = create(futureTask);
            setSplitCreatedId(made.id);
            setOpenTask({ id: made.id });
            updateContext({ taskId: made.id });
          }}
        />
      )}
      <TaskPageQuestions
        pending={pending}
        occurrenceDate={pendingDelete?.occurrence}
        stepCount={pending ? (steps.get(pending.id)?.length ?? 0) : 0}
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
