// Cards over the live task list: one task, a list of tasks and a scheduled event.
import type { ReactNode } from "react";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { requestPage } from "../../frame/navigation";
import { useCategoryMap } from "../../tasks/categories";
import { compareBySchedule, deadlineLabel, energyLabel, isOverdue, scheduleOf, timeLabel, type Task } from "../../tasks/taskRecord";
import { useTasks } from "../../tasks/taskStore";
import { idList, positiveNumber, skeletonRows, taskListDestination } from "./cardContent";
import type { CardTag } from "./cardTags";
import { CategoryIcon } from "../../widgets/icons";

export function CardSkeleton({ rows = 1 }: { rows?: number }) {
  return <div className="chat-card chat-card--skeleton" aria-busy="true" style={{ minHeight: `${rows * 2.9}rem` }} />;
}

/** What a card shows when its record is gone: the tag's own title when it gave one. */
export function MissingCard({ title, fallback }: { title?: string; fallback: string }) {
  return (
    <div className="chat-card chat-card--missing" data-testid="chat-card-missing">
      {title ? t("chat:cards.gone", { title }) : fallback}
    </div>
  );
}

export function CardButton({ children, onClick }: { children: ReactNode; onClick(): void }) {
  return (
    <button type="button" className="button button--ghost chat-card__action" onClick={onClick}>
      {children}
    </button>
  );
}

function scheduleText(task: Task): string {
  const schedule = scheduleOf(task);
  if (!schedule) return t("chat:cards.noSchedule");
  const day = deadlineLabel(schedule.date);
  return schedule.time ? `${day} · ${timeLabel(schedule.time)}` : day;
}

function CategoryName({ categoryId }: { categoryId?: string }) {
  const category = useCategoryMap().get(categoryId ?? "");
  if (!category) return null;
  return (
    <span className={`chat-card__category category-${category.color}`}>
      <CategoryIcon icon={category.icon} size={12} />
      {category.name}
    </span>
  );
}

export function TaskCard({ card }: { card: CardTag }) {
  const { tasks, loaded } = useTasks();
  const task = tasks.find((item) => item.id === card.attributes.id);
  if (!loaded) return <CardSkeleton />;
  if (!task) return <MissingCard title={card.attributes.title} fallback={t("chat:cards.taskGone")} />;
  return (
    <div className="chat-card chat-card--task" data-testid="chat-card-task" data-task-id={task.id}>
      <div className="chat-card__label eyebrow">
        {card.attributes.label || t("chat:cards.taskLabel")}
        <CategoryName categoryId={task.categoryId} />
      </div>
      <div className="chat-card__row">
        <span className={isOverdue(task) ? "chat-card__square chat-card__square--overdue" : "chat-card__square"} aria-hidden="true" />
        <span className="chat-card__title">{task.title || t("chat:cards.untitledTask")}</span>
      </div>
      <div className="chat-card__chips">
        {task.scheduledStart && <span className="chat-card__chip">{scheduleText(task)}</span>}
        <span className="chat-card__chip">{energyLabel(task.energyLevel)}</span>
      </div>
      <CardButton onClick={() => requestPage({ page: "tasks", taskId: task.id })}>{t("chat:cards.openTask")}</CardButton>
    </div>
  );
}

function TaskRow({ task }: { task: Task }) {
  return (
    <button type="button" className="chat-task-row" onClick={() => requestPage({ page: "tasks", taskId: task.id })}>
      <span className="chat-task-row__title">{task.title || t("chat:cards.untitled")}</span>
      <span className="chat-task-row__meta">
        <CategoryName categoryId={task.categoryId} />
        <span>{scheduleText(task)}</span>
        {task.tags.slice(0, 2).map((tag) => (
          <span key={tag} className="chat-card__chip">
            {tag}
          </span>
        ))}
      </span>
    </button>
  );
}

/** `open-tasks` lists the open tasks by schedule; `task-list` the named ones, in the given order. */
export function TaskListCard({ card }: { card: CardTag }) {
  const { tasks, loaded } = useTasks();
  const ids = idList(card.attributes.ids);
  const limit = positiveNumber(card.attributes.limit);
  const named = card.tag === "task-list";
  const title = card.attributes.title || (named ? t("chat:cards.tasksTitle") : t("chat:cards.openTasksTitle"));
  if (!loaded) return <CardSkeleton rows={skeletonRows(ids.length, limit)} />;
  const byId = new Map(tasks.map((task) => [task.id, task]));
  const listed = named
    ? ids.flatMap((id) => byId.get(id) ?? [])
    : tasks
        .filter((task) => task.status !== "done")
        .sort(compareBySchedule)
        .slice(0, Math.floor(limit ?? 5));
  const destination = taskListDestination(card.attributes.destination, title, ids.length > 0 ? listed : null);
  return (
    <div className="chat-card chat-card--tasks" data-testid="chat-card-task-list">
      <div className="chat-card__head">
        <span className="chat-card__title">{title}</span>
        {listed.length > 0 && <span className="chat-card__count">{t("chat:cards.entries", { count: listed.length })}</span>}
      </div>
      {listed.length === 0 ? (
        <div className="chat-card__empty">
          <strong>{t("chat:cards.allClear")}</strong> {t("chat:cards.nothingOpen")}
        </div>
      ) : (
        <div className="chat-task-rows">
          {listed.map((task) => (
            <TaskRow key={task.id} task={task} />
          ))}
        </div>
      )}
      <CardButton onClick={() => requestPage({ page: destination })}>{t("chat:cards.openLedger")}</CardButton>
    </div>
  );
}

const minutesOf = (time: string) => Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
const clockOf = (minutes: number) => `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;

/** Start–end of a timed event; the end is the start plus the estimate (30 min by default), never past 23:59. */
export function eventTimes(time: string | undefined, estimate: number | null): { range: string | null; minutes: number } {
  const minutes = estimate && estimate > 0 ? estimate : 30;
  if (!time) return { range: null, minutes };
  const end = Math.min(minutesOf(time) + minutes, 23 * 60 + 59);
  return { range: `${timeLabel(time)}–${timeLabel(clockOf(end))}`, minutes };
}

export function EventCard({ card }: { card: CardTag }) {
  const { tasks, loaded } = useTasks();
  if (!loaded) return <CardSkeleton />;
  const task = tasks.find((item) => item.id === card.attributes.id);
  const schedule = task ? scheduleOf(task) : null;
  if (!task || !schedule) {
    const title = card.attributes.title;
    return (
      <div className="chat-card chat-card--missing" data-testid="chat-card-missing">
        {title ? t("chat:cards.notScheduled", { title }) : t("chat:cards.eventGone")}
      </div>
    );
  }
  const { range, minutes } = eventTimes(schedule.time, task.estimatedMinutes);
  const day = new Date(`${schedule.date}T00:00`);
  return (
    <div className="chat-card chat-card--event" data-testid="chat-card-event">
      <div className="chat-card__label eyebrow">
        {card.attributes.label || t("chat:cards.eventLabel")} · {t("chat:cards.scheduled")}
      </div>
      <div className="chat-card__row">
        <div className="chat-date-badge" aria-hidden="true">
          <span>{formatDate(day, { weekday: "short", month: "short" }).toUpperCase()}</span>
          <strong>{day.getDate()}</strong>
        </div>
        <div>
          <div className="chat-card__title">{task.title || t("chat:cards.untitledEvent")}</div>
          <div className="chat-card__meta">
            {range ? `${range} · ` : ""}
            {t("chat:cards.minutes", { count: minutes })}
          </div>
        </div>
      </div>
      <CardButton onClick={() => requestPage({ page: "calendar", taskId: task.id })}>{t("chat:cards.openCalendar")}</CardButton>
    </div>
  );
}
