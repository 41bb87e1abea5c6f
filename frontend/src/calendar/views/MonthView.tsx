// The month grid: 42 days from the Monday on or before the 1st, each with a
// count badge and the first few one-off tasks.
import { formatDate, weekdayName, WEEKDAYS_IN_ORDER } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { monthKeyOf, weekdayOf } from "../../tasks/calendarDays";
import { monthGridDates, tasksOfDay } from "../calendarRange";
import { recurrenceLabel } from "../../tasks/recurrence";
import { isOverdue, timeLabel, timeOf, type Task } from "../../tasks/taskRecord";
import { isClosed } from "../../tasks/taskWindows";
import { classNames } from "../../widgets/classNames";
import { categoryColorOf } from "../../tasks/categories";
import { useContext } from "react";
import { CategoryMapContext } from "../../tasks/views/TaskRows";
import { TaskGlyph } from "./TaskGlyph";

const ROWS_PER_CELL = 4;

interface Props {
  anchor: string;
  tasks: Task[];
  today: string;
  selected: string;
  onOpenDay(date: string): void;
  onOpenTask(task: Task): void;
}

export function MonthView({ anchor, tasks, today, selected, onOpenDay, onOpenTask }: Props) {
  const categories = useContext(CategoryMapContext);
  const month = monthKeyOf(anchor);
  const dates = monthGridDates(anchor);
  return (
    <div className="cal-month">
      <div className="cal-month__label">{formatDate(`${month}-01`, { month: "long", year: "numeric" })}</div>
      <div className="cal-month__weekdays" aria-hidden="true">
        {WEEKDAYS_IN_ORDER.map((day) => (
          <span key={day} className={classNames(day % 6 === 0 && "is-weekend")}>
            {weekdayName(day, "short")}
          </span>
        ))}
      </div>
      <div className="cal-month__grid" data-region data-arrows="both">
        {dates.map((date) => {
          const list = tasksOfDay(tasks, date);
          const rows = list.filter((task) => !task.recurrence);
          const badge = list.some((task) => isOverdue(task))
            ? "overdue"
            : list.length > 0 && list.every(isClosed)
              ? "complete"
              : categoryColorOf(list[0]?.categoryId, categories);
          return (
            <div
              key={date}
              data-date={date}
              className={classNames(
                "cal-month__cell",
                monthKeyOf(date) !== month && "is-other",
                weekdayOf(date) % 6 === 0 && "is-weekend",
                date === selected && "is-selected",
              )}
            >
              <button
                type="button"
                className="cal-month__day"
                onClick={() => onOpenDay(date)}
                aria-label={`${formatDate(date, { weekday: "long", day: "numeric", month: "long" })}, ${t("calendar:page.tasks", { count: list.length })}`}
              >
                <span className={classNames("cal-daynum", date === today && "is-today")}>{formatDate(date, { day: "numeric" })}</span>
                {list.length > 0 && (
                  <span className={classNames("cal-month__badge", `cal-month__badge--${badge}`, `cat--${badge}`)}>{list.length}</span>
                )}
              </button>
              {rows.slice(0, ROWS_PER_CELL).map((task) => (
                <button
                  key={`${task.id}|${task.occurrenceDate ?? ""}`}
                  type="button"
                  className="cal-month__row"
                  onClick={() => onOpenTask(task)}
                >
                  <TaskGlyph task={task} size={10} />
                  <span className="cal-month__title">
                    {task.title || t("calendar:page.untitledShort")}
                    {timeOf(task) ? ` - ${timeLabel(timeOf(task)!)}` : ""}
                    {task.recurrence ? ` - ${recurrenceLabel(task.recurrence)}` : ""}
                  </span>
                </button>
              ))}
              {rows.length > ROWS_PER_CELL && (
                <button type="button" className="cal-more" onClick={() => onOpenDay(date)}>
                  {t("calendar:page.plusMore", { count: rows.length - ROWS_PER_CELL })}
                </button>
              )}
            </div>
          );
        })}
      </div>
    </div>
  );
}
