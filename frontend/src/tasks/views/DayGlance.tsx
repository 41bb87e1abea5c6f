// A small card over today's window: how much is done, what is planned, what is next.
import { useState } from "react";
import { hoursAndMinutes } from "../../appearance/duration";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import { timeLabel, timeOf, type Task } from "../taskRecord";
import { isClosed } from "../taskWindows";
import { ProgressRing } from "../../widgets/ProgressRing";

export const plannedText = hoursAndMinutes;

export function dayGlanceFigures(tasks: readonly Task[]) {
  const open = tasks.filter((task) => !isClosed(task));
  const timed = open.filter((task) => timeOf(task)).sort((a, b) => (timeOf(a)! < timeOf(b)! ? -1 : 1));
  return {
    total: tasks.length,
    done: tasks.length - open.length,
    open: open.length,
    plannedMinutes: open.reduce((sum, task) => sum + (task.estimatedMinutes ?? 0), 0),
    highEffort: open.filter((task) => task.energyLevel === "high").length,
    nextUp: timed[0] ?? null,
  };
}

interface Props {
  tasks: readonly Task[];
  overdue: readonly Task[];
  now: number;
  onOpen: (task: Task) => void;
  onToggle: (task: Task) => void;
}

export function DayGlance({ tasks, overdue, onOpen, onToggle }: Props) {
  const [unfolded, setUnfolded] = useState(false);
  const figures = dayGlanceFigures(tasks);
  const headline =
    figures.total === 0
      ? t("tasks:glance.nothingPlanned")
      : figures.done === 0
        ? t("tasks:glance.nothingDone")
        : figures.open === 0
          ? t("tasks:glance.allDone")
          : t("tasks:glance.doneCount", { count: figures.done });
  const line =
    figures.total === 0
      ? t("tasks:glance.clearDay")
      : figures.open === 0
        ? t("tasks:glance.pageClear")
        : t("tasks:glance.openPick", { count: figures.open });
  return (
    <aside
      className={classNames("day-glance", unfolded && "is-unfolded")}
      aria-label={t("tasks:glance.title")}
      onMouseEnter={() => setUnfolded(true)}
      onMouseLeave={() => setUnfolded(false)}
      onFocus={() => setUnfolded(true)}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setUnfolded(false);
      }}
    >
      <div className="day-glance__summary">
        <span className="day-glance__ring">
          <ProgressRing done={figures.done} total={figures.total} size={38} />
          <span className="day-glance__ratio">{`${figures.done}/${figures.total}`}</span>
        </span>
        <span>
          <span className="day-glance__headline">{headline}</span>
          <span className="day-glance__line">{line}</span>
        </span>
      </div>
      {unfolded && (
        <div className="day-glance__details">
          <div className="eyebrow">{t("tasks:glance.title")}</div>
          {overdue.length > 0 && (
            <div className="day-glance__overdue">
              <div className="day-glance__overdue-count">{t("tasks:glance.overdue", { count: overdue.length })}</div>
              <div className="day-glance__overdue-title">{overdue[0].title || t("tasks:row.untitled")}</div>
              <div className="day-glance__overdue-actions">
                <button type="button" className="pill-button" onClick={() => onOpen(overdue[0])}>
                  {t("tasks:glance.reschedule")}
                </button>
                <button type="button" className="pill-button pill-button--filled" onClick={() => onToggle(overdue[0])}>
                  {t("tasks:glance.done")}
                </button>
              </div>
            </div>
          )}
          <dl className="day-glance__rows">
            <div>
              <dt>{t("tasks:glance.planned")}</dt>
              <dd>{plannedText(figures.plannedMinutes)}</dd>
            </div>
            <div>
              <dt>{t("tasks:glance.highEffort")}</dt>
              <dd>{figures.highEffort}</dd>
            </div>
            <div>
              <dt>{t("tasks:glance.openTasks")}</dt>
              <dd>{figures.open}</dd>
            </div>
          </dl>
          {figures.nextUp && (
            <button type="button" className="day-glance__next" onClick={() => onOpen(figures.nextUp!)}>
              <span className="eyebrow">{t("tasks:glance.nextUp")}</span>
              <span className="day-glance__next-title">{figures.nextUp.title || t("tasks:row.untitled")}</span>
              <span className="day-glance__next-time">{timeLabel(timeOf(figures.nextUp)!)}</span>
            </button>
          )}
        </div>
      )}
    </aside>
  );
}
