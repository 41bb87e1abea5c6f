// The habits of one date, checked off where the day is shown (the calendar's day panel).
import { t } from "../../appearance/i18n";
import { requestPage } from "../../frame/navigation";
import { classNames } from "../../widgets/classNames";
import { activeHabits, isDoneOn, logHabitValue, toggleHabitDay, valueText } from "../habitRecord";
import { isScheduledOn } from "../rhythm";
import { useHabits } from "../habitStore";

export function HabitDayStrip({ date, today, heading }: { date: string; today: string; heading?: string }) {
  const { habits, loaded, update } = useHabits();
  const due = activeHabits(habits).filter((habit) => isScheduledOn(habit, date));
  if (!loaded || due.length === 0) return null;
  const kept = due.filter((habit) => isDoneOn(habit, date)).length;
  const title = heading ?? t(date === today ? "calendar:habitStrip.today" : "calendar:habitStrip.other");
  return (
    <section className="habit-strip" aria-label={title} data-region data-arrows="vertical">
      <div className="habit-strip__head">
        <span className="habit-strip__title">
          {title}
          {t("calendar:habitStrip.kept", { kept, count: due.length })}
        </span>
        <button type="button" className="text-link" onClick={() => requestPage({ page: "habits" })}>
          {t("calendar:habitStrip.all")}
        </button>
      </div>
      <div className="habit-strip__chips chip-row" data-arrows="horizontal">
        {due.map((habit) => {
          const done = isDoneOn(habit, date);
          if (habit.kind === "check") {
            return (
              <button
                key={habit.id}
                type="button"
                className={classNames("habit-chip", done && "is-done")}
                aria-pressed={done}
                onClick={() => update(habit.id, (current) => toggleHabitDay(current, date))}
              >
                {habit.title}
              </button>
            );
          }
          const value = habit.entries[date]?.value ?? 0;
          return (
            <span key={habit.id} className={classNames("habit-chip habit-chip--amount", done && "is-done")}>
              <button
                type="button"
                aria-label={t("calendar:habitStrip.removeOne", { title: habit.title })}
                disabled={value <= 0}
                onClick={() => update(habit.id, (current) => logHabitValue(current, date, value - 1))}
              >
                −
              </button>
              <span>
                {habit.title} {valueText(value)}/{valueText(habit.target)} {habit.unit ?? ""}
              </span>
              <button
                type="button"
                aria-label={t("calendar:habitStrip.addOne", { title: habit.title })}
                onClick={() => update(habit.id, (current) => logHabitValue(current, date, value + 1))}
              >
                +
              </button>
            </span>
          );
        })}
      </div>
    </section>
  );
}
