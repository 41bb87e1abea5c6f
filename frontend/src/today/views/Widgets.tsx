// The bodies of the Today widgets; each reads the day model and draws one area of the day.
import type { ReactNode } from "react";
import { t } from "../../appearance/i18n";
import { requestPage } from "../../frame/navigation";
import { calendarBlock } from "../../calendar/timeBlocks";
import { activeHabits, creationDate, isDoneOn, toggleHabitDay, valueText, type Habit } from "../../habits/habitRecord";
import { formatCurrency } from "../../finance/money";
import { useHabits } from "../../habits/habitStore";
import { dayState, isScheduledOn } from "../../habits/rhythm";
import { addDays, mondayOf } from "../../tasks/calendarDays";
import { recurrenceLabel } from "../../tasks/recurrence";
import { minutesOf } from "../../tasks/schedule";
import { timeLabel, timeOf } from "../../tasks/taskRecord";
import { ProgressRing } from "../../widgets/ProgressRing";
import { classNames } from "../../widgets/classNames";
import { dayAheadLabel, durationLabel, minutesOfDay, sinceLabel } from "../dayLabels";
import type { WidgetSize } from "../boardLayout";
import { overdueBeforeTodayCount } from "../dayModel";
import { useToday } from "../useTodayModel";
import { useNow } from "../../widgets/useNow";

const above = (size: WidgetSize, than: WidgetSize) =>
  ["small", "medium", "large", "full"].indexOf(size) > ["small", "medium", "large", "full"].indexOf(than);
const openTask = (taskId: string) => requestPage({ page: "tasks", taskId });

export function Figure({ value, label, tone }: { value: ReactNode; label: ReactNode; tone?: "alarm" | "calm" }) {
  return (
    <div className={classNames("w-figure", tone && `w-figure--${tone}`)}>
      <span className="w-figure__value">{value}</span>
      <span className="w-figure__label caption">{label}</span>
    </div>
  );
}

function BigRing({ done, total, label }: { done: number; total: number; label: string }) {
  return (
    <span className="w-ring" role="img" aria-label={label}>
      <ProgressRing done={done} total={total} size={56} />
    </span>
  );
}

export function OpenThreadsWidget({ size }: { size: WidgetSize }) {
  const model = useToday();
  const rows = model.timeline.length;
  const total = rows + model.buckets.doneToday;
  return (
    <div className="w-body w-body--row">
      <Figure value={rows} label={t("today:widgets.openThread", { count: rows })} />
      {total > 0 && (
        <BigRing
          done={model.buckets.doneToday}
          total={total}
          label={t("today:widgets.cleared", { done: model.buckets.doneToday, total })}
        />
      )}
      {above(size, "small") && (
        <p className="w-note">
          {model.buckets.overdue.length > 0
            ? t("today:widgets.carried", { count: model.buckets.overdue.length })
            : model.buckets.doneToday > 0
              ? t("today:widgets.offPage", { count: model.buckets.doneToday })
              : t("today:widgets.nothingOverdue")}
        </p>
      )}
    </div>
  );
}

const BAR_START = 360;
const BAR_LENGTH = 1_080;

export function FocusPlannedWidget({ size }: { size: WidgetSize }) {
  const model = useToday();
  const blocks = model.timeline.flatMap((row) => {
    const block = calendarBlock(row.task, model.todayDate);
    return block ? [{ start: minutesOf(block.startTime), end: minutesOf(block.endTime) }] : [];
  });
  const clamp = (share: number) => Math.min(1, Math.max(0, share));
  const focus = model.focusState;
  return (
    <div className="w-body">
      <Figure
        value={model.focusPlanned > 0 ? durationLabel(model.focusPlanned) : "—"}
        label={t(model.focusPlanned > 0 ? "today:widgets.planned" : "today:widgets.unscheduled")}
      />
      <div className="w-daybar" role="img" aria-label={t("today:widgets.blocksBar", { count: blocks.length })}>
        {blocks.map((block, index) => {
          const left = clamp((block.start - BAR_START) / BAR_LENGTH);
          const width = Math.min(1 - left, Math.max(0.012, (block.end - block.start) / BAR_LENGTH));
          return <span key={index} className="w-daybar__block" style={{ left: `${left * 100}%`, width: `${width * 100}%` }} />;
        })}
        <span className="w-daybar__now" style={{ left: `${clamp((minutesOfDay(model.now) - BAR_START) / BAR_LENGTH) * 100}%` }} />
      </div>
      {above(size, "small") && (
        <p className="w-note">
          {focus?.active
            ? t(focus.paused ? "today:widgets.focusPaused" : "today:widgets.quietHour")
            : blocks.length > 0
              ? t("today:widgets.blocksOnDay", { count: blocks.length })
              : t("today:widgets.noSession")}
        </p>
      )}
    </div>
  );
}

export function ScheduleWidget() {
  const model = useToday();
  const nowMinute = minutesOfDay(new Date(useNow()));
  if (!model.loaded) return <p className="w-empty">{t("today:widgets.reading")}</p>;
  const olderOverdue = overdueBeforeTodayCount(model.buckets, model.todayDate);
  return (
    <div className="w-body w-body--list">
      {model.timeline.length === 0 ? (
        <p className="w-empty">{t("today:widgets.nothingScheduled")}</p>
      ) : (
        <ul className="w-schedule" data-arrows="vertical">
          {model.timeline.map((row) => {
            const block = calendarBlock(row.task, model.todayDate);
            const time = timeOf(row.task);
            const start = block ? minutesOf(block.startTime) : time ? minutesOf(time) : null;
            const end = block ? minutesOf(block.endTime) : start !== null ? start + 30 : null;
            const isLive = start !== null && end !== null && nowMinute >= start && nowMinute < end;
            const tone = row.kind === "overdue" ? "alarm" : isLive ? "live" : row.task.energyLevel === "high" ? "strong" : "muted";
            return (
              <li key={`${row.task.id}|${row.task.occurrenceDate ?? ""}`} className="w-schedule__row" data-arrows="horizontal">
                <button
                  type="button"
                  className="w-schedule__time"
                  aria-label={t("today:widgets.markComplete")}
                  title={t("today:widgets.markComplete")}
                  onClick={() => model.completeTask(row.task)}
                >
                  {block ? timeLabel(block.startTime) : time ? timeLabel(time) : "—"}
                </button>
                <span className={`w-dot w-dot--${tone}`} aria-hidden="true" />
                <button type="button" className="w-schedule__title" onClick={() => openTask(row.task.id)}>
                  {row.task.title || t("today:widgets.untitled")}
                </button>
                {row.task.recurrence && (
                  <span className="w-chip">{t("today:widgets.recurring", { label: recurrenceLabel(row.task.recurrence) })}</span>
                )}
                <span className={classNames("w-schedule__state", `w-schedule__state--${tone}`)}>
                  {row.kind === "overdue" ? t("today:widgets.late") : isLive ? t("today:widgets.live") : "·"}
                </span>
              </li>
            );
          })}
        </ul>
      )}
      <div className="w-footer">
        {olderOverdue > 0 && (
          <button type="button" className="text-link" onClick={() => requestPage({ page: "tasks" })}>
            {t("today:widgets.stillToMark", { count: olderOverdue })}
          </button>
        )}
        {model.buckets.doneToday > 0 && <span>{t("today:widgets.offPageSentence", { count: model.buckets.doneToday })}</span>}
      </div>
    </div>
  );
}

export function ZintraWidget({ size }: { size: WidgetSize }) {
  const model = useToday();
  const briefing = model.briefing;
  const warning = model.visibleOverloadWarnings[0];
  let text: ReactNode;
  if (warning) {
    text = (
      <>
        “{t("today:widgets.noticed")} <s>{t("today:widgets.stacked", { count: warning.count })}</s>
        {t("today:widgets.stackedTail", { start: timeLabel(warning.startTime), end: timeLabel(warning.endTime) })}
        <br />
        {t("today:widgets.thinIt")}”
      </>
    );
  } else if (briefing) text = `“${briefing.text}”`;
  else if (model.loaded && model.openThread) text = t("today:widgets.leftThread", { since: sinceLabel(model.openThread.updatedAt) });
  else if (model.loaded) text = t("today:widgets.wantRead");
  else text = t("today:widgets.reading");
  const heuristic = briefing?.source === "heuristic";
  const facts = briefing?.facts;
  return (
    <div className="w-body w-body--zintra">
      <div className="w-zintra__top">
        <p className="w-zintra__text" data-testid="briefing-text">
          {text}
        </p>
        {above(size, "small") && briefing && (
          <button
            type="button"
            className={classNames("icon-button w-refresh", model.briefingRefreshing && "is-spinning")}
            aria-label={t("today:widgets.refresh")}
            title={t("today:widgets.refresh")}
            disabled={model.briefingRefreshing}
            onClick={model.refreshBriefing}
          >
            ↻
          </button>
        )}
      </div>
      {above(size, "small") && heuristic && <p className="w-note w-note--quiet">{t("today:widgets.heuristic")}</p>}
      {above(size, "small") && !heuristic && briefing && briefing.callouts.length > 0 && (
        <div className="w-callouts chip-row" data-arrows="horizontal">
          {briefing.callouts.map((callout, index) => (
            <button
              key={index}
              type="button"
              className="w-chip w-chip--button"
              onClick={() =>
                callout.refKind === "task" && callout.refId
                  ? openTask(callout.refId)
                  : callout.refKind === "note" && callout.refId
                    ? requestPage({ page: "notes", noteId: callout.refId })
                    : requestPage({ page: CALLOUT_PAGES[callout.kind] ?? "today" })
              }
            >
              {callout.text}
            </button>
          ))}
        </div>
      )}
      {(size === "large" || size === "full") && !heuristic && facts && (
        <div className="w-facts">
          <Figure value={facts.tasksDueToday} label={t("today:widgets.dueToday", { count: facts.tasksDueToday })} />
          <Figure
            value={facts.tasksOverdue}
            label={t("today:widgets.overdueFact", { count: facts.tasksOverdue })}
            tone={facts.tasksOverdue > 0 ? "alarm" : undefined}
          />
          <Figure value={facts.eventsToday} label={t("today:widgets.events", { count: facts.eventsToday })} />
          <Figure value={`${facts.habitsDoneToday}/${facts.habitsDueToday}`} label={t("today:widgets.habitsDone")} />
        </div>
      )}
      <div className="w-actions" data-arrows="horizontal">
        <button
          type="button"
          className="button button--primary button--small-solid"
          onClick={() => requestPage({ page: "companion", seed: model.askSeed })}
        >
          {t("today:widgets.yesPlease")}
        </button>
        <button type="button" className="button button--ghost button--small-solid" onClick={() => requestPage({ page: "companion" })}>
          {t("today:widgets.notNow")}
        </button>
      </div>
    </div>
  );
}

const CALLOUT_PAGES: Record<string, "tasks" | "habits" | "finance" | "calendar" | "hub"> = {
  task: "tasks",
  habit: "habits",
  finance: "finance",
  event: "calendar",
  zone: "calendar",
  weather: "hub",
  email: "hub",
};

function moneyParagraph(total: number, bill: { merchant: string; amount: number } | null): string {
  const money = (amount: number) => formatCurrency(amount, { decimals: 0 });
  if (total > 0 && bill)
    return t("today:widgets.moneyLine.subsAndBill", { total: money(total), merchant: bill.merchant, amount: money(bill.amount) });
  if (total > 0) return t("today:widgets.moneyLine.subsOnly", { total: money(total) });
  if (bill) return t("today:widgets.moneyLine.billOnly", { merchant: bill.merchant, amount: money(bill.amount) });
  return t("today:widgets.moneyNothing");
}

export function WeekWidget({ size }: { size: WidgetSize }) {
  const model = useToday();
  const energy = { high: "deep", medium: "mid", low: "light" } as const;
  return (
    <div className={classNames("w-body", size === "full" && "w-week-full")}>
      {model.weekItems.length === 0 ? (
        <p className="w-empty">{t("today:widgets.weekEmpty")}</p>
      ) : (
        <ul className="w-week" data-arrows="vertical">
          {model.weekItems.map((item) =>
            item.kind === "task" ? (
              <li key={`${item.task.id}|${item.date}`} className="w-week__row">
                <span className="w-week__day">{dayAheadLabel(item.date)}</span>
                <button type="button" className="w-week__title" onClick={() => openTask(item.task.id)}>
                  {item.task.title || t("today:widgets.untitled")}
                </button>
                <span className={`w-energy w-energy--${energy[item.task.energyLevel]}`}>
                  {t(`today:widgets.energy.${item.task.energyLevel}`)}
                </span>
              </li>
            ) : (
              <li key={`${item.bill.id}|${item.date}`} className="w-week__row">
                <span className="w-week__day">{dayAheadLabel(item.date)}</span>
                <span className="w-week__title">{item.bill.merchant}</span>
                <span>{formatCurrency(item.bill.amount, { decimals: 0 })}</span>
              </li>
            ),
          )}
        </ul>
      )}
      <div className="w-money" data-testid="today-week-money">
        <h4 className="w-money__title">{t("today:widgets.money")}</h4>
        <p>{moneyParagraph(model.monthSubsTotal, model.biggestUpcoming30d)}</p>
        <button type="button" className="w-money__link" onClick={() => requestPage({ page: "finance" })}>
          {t("today:widgets.openLedger")}
        </button>
      </div>
    </div>
  );
}

const HEAT_WEEKS: Record<WidgetSize, number> = { small: 20, medium: 32, large: 40, full: 52 };
const HEAT_CELL: Record<WidgetSize, number> = { small: 6, medium: 7, large: 8, full: 8 };

function heatOpacity(value: number): number {
  if (value <= 0) return 0.12;
  if (value < 0.4) return 0.35;
  if (value < 0.7) return 0.58;
  if (value < 1) return 0.78;
  return 1;
}

/** The share kept on a day over the habits scheduled then; null for days ahead or with nothing scheduled. */
function dayShare(habits: readonly Habit[], date: string, today: string): number | null {
  if (date > today) return null;
  const due = habits.filter((habit) => isScheduledOn(habit, date) && date >= (creationDate(habit) ?? ""));
  if (due.length === 0) return null;
  const kept = due.reduce((sum, habit) => {
    const state = dayState(habit, date, today);
    return sum + (state === "done" ? 1 : state === "partial" ? 0.5 : 0);
  }, 0);
  return kept / due.length;
}

export function HabitsWidget({ size }: { size: WidgetSize }) {
  const model = useToday();
  const { habits, loaded, update } = useHabits();
  if (!loaded) return <p className="w-empty">{t("today:widgets.habitsReading")}</p>;
  const active = activeHabits(habits);
  if (active.length === 0) return <p className="w-empty">{t("today:widgets.habitsEmpty")}</p>;
  const today = model.todayDate;
  const due = active.filter((habit) => isScheduledOn(habit, today));
  const done = due.filter((habit) => isDoneOn(habit, today)).length;
  const weeks = HEAT_WEEKS[size];
  const cell = HEAT_CELL[size];
  const last = addDays(mondayOf(today), 6);
  const first = addDays(mondayOf(today), -7 * (weeks - 1));
  const days = Array.from({ length: weeks * 7 }, (_, index) => addDays(first, index));
  return (
    <div className="w-body">
      <div className="w-body--row">
        {due.length === 0 ? (
          <Figure value={t("today:widgets.rest")} label={t("today:widgets.nothingToday")} />
        ) : (
          <Figure value={`${done}/${due.length}`} label={t(done === due.length ? "today:widgets.allDone" : "today:widgets.doneToday")} />
        )}
        {above(size, "small") && due.length > 0 && <BigRing done={done} total={due.length} label={`${done}/${due.length}`} />}
      </div>
      {(size === "large" || size === "full") && (
        <ul className="w-habits" data-arrows="vertical">
          {due.slice(0, 4).map((habit) => {
            const checked = isDoneOn(habit, today);
            return (
              <li key={habit.id} className="w-habits__row">
                <button
                  type="button"
                  className={classNames("habit-check habit-check--small", checked && "is-done")}
                  aria-pressed={checked}
                  aria-label={t("today:widgets.checkIn", { title: habit.title })}
                  data-testid="today-habit-check"
                  onClick={() => update(habit.id, (current) => toggleHabitDay(current, today))}
                >
                  {checked ? "✓" : ""}
                </button>
                <span className="w-habits__title">{habit.title}</span>
                {habit.kind === "quantity" && (
                  <span className="w-habits__amount">
                    {valueText(habit.entries[today]?.value ?? 0)}/{valueText(habit.target)} {habit.unit ?? ""}
                  </span>
                )}
              </li>
            );
          })}
        </ul>
      )}
      <div
        className="w-heat"
        style={{ gridTemplateRows: `repeat(7, ${cell}px)`, gridAutoColumns: `${cell}px` }}
        aria-hidden="true"
        data-last={last}
      >
        {days.map((date) => {
          const share = dayShare(active, date, today);
          return (
            <span
              key={date}
              className={classNames("w-heat__cell", share === null && "is-blank")}
              style={share === null ? undefined : { opacity: heatOpacity(share) }}
            />
          );
        })}
      </div>
      {above(size, "small") && <p className="w-note w-note--quiet">{t("today:widgets.lastWeeks", { count: weeks })}</p>}
    </div>
  );
}
