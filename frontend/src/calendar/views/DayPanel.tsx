// One day's agenda beside the calendar: its habits and its tasks.
import { durationUnit } from "../../appearance/duration";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { HabitDayStrip } from "../../habits/views/HabitDayStrip";
import { recurrenceLabel } from "../../tasks/recurrence";
import { energyLabel, timeLabel, timeOf, type Task } from "../../tasks/taskRecord";
import { Dialog } from "../../widgets/Dialog";
import { calendarBlock } from "../timeBlocks";
import { TaskGlyph } from "./TaskGlyph";

interface Props {
  date: string;
  today: string;
  tasks: Task[];
  onClose(): void;
  onOpenTask(task: Task): void;
}

function whenLine(task: Task, date: string): string {
  const block = calendarBlock(task, date);
  const parts = [
    block
      ? `${timeLabel(block.startTime)} - ${timeLabel(block.endTime === "24:00" ? "00:00" : block.endTime)}`
      : timeOf(task)
        ? t("calendar:dayPanel.scheduledAt", { time: timeLabel(timeOf(task)!) })
        : t("calendar:dayPanel.scheduledDay"),
    energyLabel(task.energyLevel),
  ];
  let line = parts.join(" - ");
  if (task.estimatedMinutes) line += ` - ${durationUnit("minute", task.estimatedMinutes)}`;
  if (task.recurrence) line += ` - ${recurrenceLabel(task.recurrence)}`;
  return line;
}

export function DayPanel({ date, today, tasks, onClose, onOpenTask }: Props) {
  return (
    <Dialog label={t("calendar:dayPanel.title")} onClose={onClose} placement="right" className="cal-side-panel cal-day-panel">
      <div className="cal-side-panel__head">
        <div>
          <div className="eyebrow">{t("calendar:dayPanel.title")}</div>
          <h2 className="cal-side-panel__title">{formatDate(date, { weekday: "long", month: "long", day: "numeric" })}</h2>
        </div>
        <button type="button" className="button" data-region onClick={onClose}>
          {t("calendar:dayPanel.close")}
        </button>
      </div>
      <HabitDayStrip date={date} today={today} />
      <h3 className="cal-side-panel__section">{t("calendar:dayPanel.tasks")}</h3>
      {tasks.length === 0 ? (
        <div className="cal-side-panel__empty">
          <strong>{t("calendar:dayPanel.openDay")}</strong>
          <span>{t("calendar:dayPanel.noTasks")}</span>
        </div>
      ) : (
        <div className="cal-day-panel__list" data-region data-arrows="vertical">
          {tasks.map((task) => (
            <button
              key={`${task.id}|${task.occurrenceDate ?? ""}`}
              type="button"
              className="cal-day-panel__row"
              onClick={() => onOpenTask(task)}
            >
              <TaskGlyph task={task} />
              <span className="cal-day-panel__text">
                <span className="cal-day-panel__title">{task.title || t("calendar:page.untitled")}</span>
                <span className="cal-day-panel__when">{whenLine(task, date)}</span>
              </span>
            </button>
          ))}
        </div>
      )}
    </Dialog>
  );
}
