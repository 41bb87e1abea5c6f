// The Habits page: today's check-ins by time of day, the week at a glance, the
// rhythm statistics, and one habit's own page with its heat map and history.
import { useMemo, useState } from "react";
import { formatDate, formatPercent, weekdayName } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import type { PageProps } from "../../frame/pageTypes";
import { usePaneSize } from "../../frame/paneSize";
import { addDays, localDayKey, mondayOf, weekdayOf } from "../../tasks/calendarDays";
import { useNow } from "../../widgets/useNow";
import { PillTabs } from "../../widgets/PillTabs";
import { classNames } from "../../widgets/classNames";
import {
  activeHabits,
  creationDate,
  entryState,
  isDoneOn,
  logHabitValue,
  makeHabit,
  skipHabitDay,
  toggleHabitDay,
  valueText,
  type Habit,
} from "../habitRecord";
import { scheduleLabel, timeOfDayLabel } from "../habitLabels";
import { useHabits } from "../habitStore";
import {
  byTimeOfDay,
  combinedStats,
  currentStreak,
  dayState,
  habitRanking,
  heatmapCells,
  keptStats,
  longestStreak,
  weekDates,
  weekdayConsistency,
  weeklyConsistency,
} from "../rhythm";
import { HabitEditor, type HabitFields } from "./HabitEditor";
import "./habits.css";

type Tab = "today" | "stats";

const streakText = (days: number) => (days > 0 ? t("habits:page.days", { count: days }) : "—");

function CheckControl({ habit, today, onChange }: { habit: Habit; today: string; onChange(next: (habit: Habit) => Habit): void }) {
  const done = isDoneOn(habit, today);
  if (habit.kind === "check") {
    return (
      <button
        type="button"
        className={classNames("habit-check", done && "is-done")}
        aria-label={t(done ? "habits:page.uncheck" : "habits:page.complete", { title: habit.title })}
        aria-pressed={done}
        data-testid="habit-check"
        onClick={() => onChange((current) => toggleHabitDay(current, today))}
      >
        {done ? "✓" : ""}
      </button>
    );
  }
  const value = habit.entries[today]?.value ?? 0;
  return (
    <span className="habit-amount">
      <button
        type="button"
        className="habit-amount__step"
        aria-label={t("habits:page.removeOne", { title: habit.title })}
        disabled={value <= 0}
        onClick={() => onChange((current) => logHabitValue(current, today, value - 1))}
      >
        −
      </button>
      <span className={classNames("habit-check habit-check--value", done && "is-done")} aria-hidden="true">
        {done ? "✓" : valueText(value)}
      </span>
      <button
        type="button"
        className="habit-amount__step"
        aria-label={t("habits:page.addOne", { title: habit.title })}
        onClick={() => onChange((current) => logHabitValue(current, today, value + 1))}
      >
        +
      </button>
    </span>
  );
}

function HabitRow({
  habit,
  today,
  onChange,
  onOpen,
}: {
  habit: Habit;
  today: string;
  onChange(next: (habit: Habit) => Habit): void;
  onOpen(): void;
}) {
  const entry = habit.entries[today];
  const value = entry?.value ?? 0;
  const streak = currentStreak(habit, today);
  return (
    <div className="habit-row" data-testid="habit-row" data-habit-id={habit.id} data-arrows="horizontal">
      <CheckControl habit={habit} today={today} onChange={onChange} />
      <div className="habit-row__main">
        <button type="button" className="habit-row__title" onClick={onOpen}>
          {habit.title}
        </button>
        {habit.kind === "quantity" ? (
          <div className="habit-row__progress">
            <span className="habit-bar">
              <span style={{ width: `${Math.min(1, value / habit.target) * 100}%` }} />
            </span>
            <span>{t("habits:page.quantity", { value: valueText(value), target: valueText(habit.target), unit: habit.unit ?? "" })}</span>
          </div>
        ) : (
          <div className="habit-row__note">{entry?.note ?? t(isDoneOn(habit, today) ? "habits:page.doneToday" : "habits:page.notYet")}</div>
        )}
      </div>
      <span className="habit-row__schedule">{scheduleLabel(habit.schedule)}</span>
      <span className={classNames("habit-row__streak", streak > 0 && "is-live")} data-testid="habit-streak">
        {streakText(streak)}
      </span>
    </div>
  );
}

export function WeekCard({ habits, today }: { habits: Habit[]; today: string }) {
  const days = weekDates(today);
  const week = combinedStats(habits, mondayOf(today), today, today);
  return (
    <section className="habit-card">
      <div className="habit-card__head">
        <h3>{t("habits:page.thisWeek")}</h3>
        {/* Before anything fell due this week there is no share kept to state, not a full one. */}
        <span className="habit-card__figure" data-testid="habit-week-figure">
          {week.scheduled === 0 ? "—" : formatPercent(week.pct)}
        </span>
      </div>
      <div className="week-grid" style={{ gridTemplateColumns: `minmax(0, 1fr) repeat(7, 26px)` }}>
        <span />
        {days.map((date) => (
          <span key={date} className={classNames("week-grid__day", date === today && "is-today")}>
            {weekdayName(weekdayOf(date), "narrow")}
          </span>
        ))}
        {habits.map((habit) => (
          <div key={habit.id} style={{ display: "contents" }}>
            <span className="week-grid__name">{habit.title}</span>
            {days.map((date) => (
              <span
                key={date}
                className={`heat heat--${dayState(habit, date, today)}`}
                title={`${habit.title} · ${formatDate(date, { weekday: "short", day: "numeric" })}`}
              />
            ))}
          </div>
        ))}
      </div>
      <div className="heat-legend">
        {(["done", "partial", "skipped", "rest"] as const).map((state) => (
          <span key={state}>
            <span className={`heat heat--${state}`} />
            {t(`habits:page.legend${state.charAt(0).toUpperCase()}${state.slice(1)}`)}
          </span>
        ))}
      </div>
    </section>
  );
}

function StatsTab({ habits, today }: { habits: Habit[]; today: string }) {
  const first = addDays(mondayOf(today), -77);
  const overall = combinedStats(habits, first, today, today).pct;
  const weeks = weeklyConsistency(habits, today, 12);
  const byWeekday = weekdayConsistency(habits, first, today);
  const weakest = byWeekday.reduce((low, day) => (day.pct < low.pct ? day : low), byWeekday[0]);
  const ranking = habitRanking(habits, first, today, today);
  return (
    <div className="habit-stats">
      <p className="habit-stats__lead">
        {t("habits:page.keptRecently", { pct: overall })}
        {weakest && weakest.pct < 70
          ? t("habits:page.drift", { weekday: weekdayName(weakest.weekday, "short").toUpperCase() })
          : t("habits:page.steady")}
      </p>
      <section className="habit-card">
        <div className="habit-card__head">
          <h3>{t("habits:page.consistency")}</h3>
          <span className="habit-card__meta">{t("habits:page.thisWeekPct", { pct: weeks[weeks.length - 1] ?? 0 })}</span>
        </div>
        <div className="bars bars--weeks">
          {weeks.map((pct, index) => (
            <span key={index} className="bars__bar" style={{ height: `${Math.max(4, pct)}%` }} title={`${pct}%`} />
          ))}
        </div>
      </section>
      <div className="habit-stats__pair">
        <section className="habit-card">
          <h3>{t("habits:page.byWeekday")}</h3>
          <div className="bars bars--weekdays">
            {byWeekday.map((day) => (
              <span key={day.weekday} className="bars__column">
                <span className="bars__track">
                  <span className={classNames("bars__bar", day.pct < 65 && "is-low")} style={{ height: `${Math.max(4, day.pct)}%` }} />
                </span>
                <span className="bars__label">{weekdayName(day.weekday, "short").toUpperCase()}</span>
              </span>
            ))}
          </div>
        </section>
        <section className="habit-card">
          <h3>{t("habits:page.byHabit")}</h3>
          <div className="ranking">
            {ranking.map(({ habit, pct }) => (
              <div key={habit.id} className="ranking__row">
                <span className="ranking__name">{habit.title}</span>
                <span className="habit-bar">
                  <span className={classNames(pct < 70 && "is-low")} style={{ width: `${pct}%` }} />
                </span>
                <span className="ranking__pct">{pct}%</span>
              </div>
            ))}
          </div>
        </section>
      </div>
    </div>
  );
}

function HabitDetail({
  habit,
  today,
  onBack,
  onEdit,
  onChange,
  onDelete,
}: {
  habit: Habit;
  today: string;
  onBack(): void;
  onEdit(): void;
  onChange(next: (habit: Habit) => Habit): void;
  onDelete(): void;
}) {
  const done = isDoneOn(habit, today);
  const created = creationDate(habit);
  const cells = heatmapCells(habit, 18, today);
  const history = Object.values(habit.entries)
    .sort((a, b) => (a.date < b.date ? 1 : -1))
    .slice(0, 8);
  const totalKept = Object.values(habit.entries).filter((entry) => entryState(habit, entry) !== "skipped").length;
  const figures = [
    [t("habits:detail.current"), streakText(currentStreak(habit, today))],
    [t("habits:detail.longest"), streakText(longestStreak(habit, today))],
    [t("habits:detail.thisMonth"), `${keptStats(habit, `${today.slice(0, 7)}-01`, today, today).pct}%`],
    [t("habits:detail.totalKept"), String(totalKept)],
  ];
  return (
    <div className="habit-detail" data-testid="habit-detail" data-region data-arrows="vertical">
      <button type="button" className="text-link habit-detail__back" onClick={onBack}>
        ← {t("habits:detail.back")}
      </button>
      <div className="habit-detail__head">
        <div>
          <h2 className="habit-detail__title">{habit.title}</h2>
          <div className="habit-detail__meta">
            {scheduleLabel(habit.schedule)} · {timeOfDayLabel(habit.timeOfDay)}
            {created && `${t("habits:detail.since")}${formatDate(created, { day: "numeric", month: "long", year: "numeric" })}`}
          </div>
        </div>
        <div className="habit-detail__actions" data-arrows="horizontal">
          <button type="button" className="button button--ghost" onClick={onEdit}>
            {t("habits:detail.edit")}
          </button>
          <button
            type="button"
            className={classNames("button", done ? "button--ghost" : "button--primary")}
            onClick={() =>
              onChange((current) =>
                current.kind === "quantity" ? logHabitValue(current, today, done ? 0 : current.target) : toggleHabitDay(current, today),
              )
            }
          >
            {t(done ? "habits:detail.doneToday" : "habits:detail.checkIn")}
          </button>
        </div>
      </div>
      <div className="habit-figures">
        {figures.map(([label, value]) => (
          <div key={label} className="habit-figure">
            <span className="habit-figure__value">{value}</span>
            <span className="habit-figure__label caption">{label}</span>
          </div>
        ))}
      </div>
      <section className="habit-card">
        <div className="habit-card__head">
          <h3>{t("habits:detail.lastWeeks")}</h3>
          <span className="habit-card__meta">{t("habits:detail.painted")}</span>
        </div>
        <div className="heatmap" style={{ gridTemplateRows: "repeat(7, 12px)" }}>
          {cells.map((cell) => (
            <span
              key={cell.iso}
              className={`heat heat--${cell.state}`}
              title={`${formatDate(cell.iso, { weekday: "short", day: "numeric", month: "short" })}`}
            />
          ))}
        </div>
        <div className="heat-legend">
          <span>
            <span className="heat heat--done" />
            {t("habits:detail.kept")}
          </span>
          <span>
            <span className="heat heat--missed" />
            {t("habits:detail.skippedMissed")}
          </span>
          <span>
            <span className="heat heat--rest" />
            {t("habits:detail.restDay")}
          </span>
        </div>
      </section>
      <section className="habit-card">
        <h3>{t("habits:detail.history")}</h3>
        {history.length === 0 ? (
          <p className="habit-muted">{t("habits:detail.noEntries")}</p>
        ) : (
          <ul className="habit-history">
            {history.map((entry) => (
              <li key={entry.date}>
                <span>
                  {entry.status === "skipped"
                    ? t("habits:detail.skippedEntry")
                    : (entry.note ??
                      (habit.kind === "quantity" ? `${valueText(entry.value)} ${habit.unit ?? ""}` : t("habits:detail.done")))}
                </span>
                <span className="habit-muted">{formatDate(entry.date, { weekday: "short", day: "numeric" })}</span>
              </li>
            ))}
          </ul>
        )}
      </section>
      <div className="habit-detail__footer" data-arrows="horizontal">
        <button type="button" className="button button--ghost" onClick={() => onChange((current) => skipHabitDay(current, today))}>
          {t("habits:detail.skipToday")}
        </button>
        <button type="button" className="button button--danger-ghost" onClick={onDelete}>
          {t("habits:detail.delete")}
        </button>
      </div>
    </div>
  );
}

export default function HabitsPage({ context, updateContext }: PageProps) {
  const { habits, loaded, create, update, remove } = useHabits();
  const size = usePaneSize();
  const today = localDayKey(useNow());
  const [tab, setTab] = useState<Tab>("today");
  const [openId, setOpenId] = useState<string | null>(context.habitId ?? null);
  const [editor, setEditor] = useState<{ habit?: Habit } | null>(null);
  const active = useMemo(() => activeHabits(habits), [habits]);
  const opened = openId ? habits.find((habit) => habit.id === openId) : undefined;

  const open = (id: string | null) => {
    setOpenId(id);
    updateContext({ habitId: id ?? undefined });
  };
  const change = (id: string) => (next: (habit: Habit) => Habit) => update(id, next);
  const submit = (fields: HabitFields) => {
    if (editor?.habit) {
      const { unit: _old, ...rest } = editor.habit;
      update(editor.habit.id, () => ({ ...rest, ...fields, ...(fields.unit ? { unit: fields.unit } : {}), updatedAt: Date.now() }));
    } else {
      const { unit, ...rest } = fields;
      create(makeHabit(unit ? { ...rest, unit } : rest));
    }
    setEditor(null);
  };

  let body;
  if (opened) {
    body = (
      <HabitDetail
        habit={opened}
        today={today}
        onBack={() => open(null)}
        onEdit={() => setEditor({ habit: opened })}
        onChange={change(opened.id)}
        onDelete={() => {
          remove(opened.id);
          open(null);
        }}
      />
    );
  } else if (!loaded) {
    body = <p className="habit-muted habit-loading">{t("habits:page.loading")}</p>;
  } else if (active.length === 0) {
    body = (
      <div className="habit-empty">
        <h2>{t("habits:page.emptyTitle")}</h2>
        <p>{t("habits:page.emptyBody")}</p>
        <button type="button" className="button button--primary" onClick={() => setEditor({})}>
          {t("habits:page.newHabit")}
        </button>
      </div>
    );
  } else if (tab === "stats") {
    body = <StatsTab habits={active} today={today} />;
  } else {
    body = (
      <div className="habit-today">
        <div className="habit-today__list" data-region data-arrows="vertical">
          {byTimeOfDay(active).map((bucket) => (
            <section key={bucket.timeOfDay} className="habit-bucket">
              <h3 className="habit-bucket__title">{timeOfDayLabel(bucket.timeOfDay)}</h3>
              {bucket.habits.map((habit) => (
                <HabitRow key={habit.id} habit={habit} today={today} onChange={change(habit.id)} onOpen={() => open(habit.id)} />
              ))}
            </section>
          ))}
        </div>
        <aside className="habit-today__side">
          <WeekCard habits={active} today={today} />
          <section className="habit-card habit-card--quiet">
            <h3>{t("habits:page.rhythmTitle")}</h3>
            <p className="habit-muted">{t("habits:page.rhythmBody")}</p>
          </section>
        </aside>
      </div>
    );
  }

  return (
    <div
      className={classNames("page habits-page", size.sizeClass === "lg" && "habits-page--wide")}
      data-testid="page-habits"
      data-loaded={loaded}
    >
      <header className="page-masthead" data-region data-arrows="horizontal">
        <div>
          <div className="eyebrow">{t("habits:page.eyebrow")}</div>
          <h1 className="page-masthead__title">{t("habits:page.heading")}</h1>
        </div>
        <span className="page-masthead__spacer" />
        {!opened && (
          <PillTabs
            value={tab}
            onChange={setTab}
            options={[
              { value: "today", label: t("habits:page.today") },
              { value: "stats", label: t("habits:page.stats") },
            ]}
            ariaLabel={t("habits:page.tabs")}
          />
        )}
        <button type="button" className="button button--primary" data-testid="habit-new" onClick={() => setEditor({})}>
          {t("habits:page.newHabit")}
        </button>
      </header>
      {body}
      {editor && <HabitEditor habit={editor.habit} onClose={() => setEditor(null)} onSubmit={submit} />}
    </div>
  );
}
