// The hour grid of the day and week views: zones tinted behind, timed blocks
// laid out in lanes, pins, the all-day strip and the multi-day banner. Blocks
// are created, moved and stretched with the pointer, and with the keyboard
// from a cursor that walks the day in quarter hours.
import {
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent as ReactMouseEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from "react";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { addDays, daysBetween } from "../../tasks/calendarDays";
import { recurrenceLabel } from "../../tasks/recurrence";
import { minutesOf, timeText } from "../../tasks/schedule";
import { displayDateOf, energyLabel, timeLabel, timeOf, type Task } from "../../tasks/taskRecord";
import { useContextMenuController, type ContextMenuItem } from "../../widgets/ContextMenu";
import { classNames } from "../../widgets/classNames";
import { layoutTimedBlocks, tasksOfDay } from "../calendarRange";
import { blockOn, calendarBlock, isMultiDay, moveTaskTo, multiDayLanes, taskSpan, type DayBlock } from "../timeBlocks";
import { DAY_MINUTES, zoneOverlays } from "../zoneRules";
import type { Zone } from "../zones";
import { TaskGlyph } from "./TaskGlyph";
import { useHourHeight } from "./useHourHeight";

const SNAP = 15;
const SHORTEST = 15;
const CLICK_LENGTH = 30;
const CREATE_THRESHOLD = 8;
const MOVE_THRESHOLD = 6;
const ALL_DAY_CARDS = 3;

export interface GridActions {
  openDay(date: string): void;
  openTask(task: Task): void;
  create(date: string, start: number, end: number): void;
  /** A calendar move: the page passes it through the series rules before saving. */
  apply(task: Task, patch: Partial<Task>): void;
  askDelete(task: Task): void;
  duplicate(task: Task): void;
  menuItems(task: Task): ContextMenuItem[];
}

interface Props {
  variant: "day" | "week";
  dates: string[];
  tasks: Task[];
  zones: Zone[];
  today: string;
  nowMinute: number;
  /** The number shown in the day view's header. */
  dayCount?: number;
  actions: GridActions;
}

interface PlacedBlock {
  task: Task;
  block: DayBlock;
  key: string;
}

type Preview = { date: string; start: number; end: number; label?: string } | null;

const snapDown = (minute: number) => Math.floor(minute / SNAP) * SNAP;
const snapNear = (minute: number) => Math.round(minute / SNAP) * SNAP;
const clampDay = (minute: number) => Math.min(DAY_MINUTES, Math.max(0, minute));
const keyOf = (task: Task) => `${task.id}|${task.occurrenceDate ?? ""}`;

function minuteAt(column: HTMLElement, clientY: number): number {
  const rect = column.getBoundingClientRect();
  return clampDay(((clientY - rect.top) / Math.max(1, rect.height)) * DAY_MINUTES);
}

function columnAt(clientX: number, clientY: number): HTMLElement | null {
  return document.elementFromPoint(clientX, clientY)?.closest<HTMLElement>(".cal-col") ?? null;
}

/** Tasks of a date without a time of day. */
const allDayOf = (tasks: readonly Task[], date: string) => tasks.filter((task) => displayDateOf(task) === date && !timeOf(task));

function menuHandler(controller: ReturnType<typeof useContextMenuController>, actions: GridActions, task: Task) {
  return (event: { clientX: number; clientY: number; preventDefault(): void; stopPropagation(): void }) =>
    controller.openAt(event, {
      getContextMenuItems: () => actions.menuItems(task),
      contextMenuTitle: task.title || t("calendar:page.untitled"),
      contextMenuSubtitle: `${energyLabel(task.energyLevel)} - ${task.estimatedMinutes ? t("calendar:page.estimate", { count: task.estimatedMinutes }) : t("calendar:page.noEstimate")}`,
    });
}

export function TimeGrid({ variant, dates, tasks, zones, today, nowMinute, dayCount, actions }: Props) {
  const scroller = useRef<HTMLDivElement | null>(null);
  const hour = useHourHeight(scroller);
  const menus = useContextMenuController();
  const [preview, setPreview] = useState<Preview>(null);
  const [cursor, setCursor] = useState<{ date: string; minute: number } | null>(null);
  const suppressClick = useRef(false);
  const scrolled = useRef(false);
  const dayHeight = hour.hourHeight * 24;

  const placed = useMemo(() => {
    const byDate = new Map<string, PlacedBlock[]>();
    for (const date of dates) {
      const list: PlacedBlock[] = [];
      for (const task of tasks) {
        if (!calendarBlock(task, date)) continue;
        const block = blockOn(task, date)!;
        list.push({ task, block, key: keyOf(task) });
      }
      byDate.set(date, list);
    }
    return byDate;
  }, [dates, tasks]);

  const lanes = useMemo(() => multiDayLanes(tasks, dates), [tasks, dates]);

  const setScroller = (element: HTMLDivElement | null) => {
    scroller.current = element;
    if (!element || scrolled.current || !dates.includes(today)) return;
    let tries = 0;
    const place = () => {
      if (element.clientHeight === 0 && tries++ < 5) return void requestAnimationFrame(place);
      element.scrollTop = Math.max(0, (nowMinute / 60) * hour.hourHeight - 24);
      scrolled.current = true;
    };
    requestAnimationFrame(place);
  };

  // ---- pointer: creating on empty time
  const pressEmpty = (event: ReactPointerEvent<HTMLDivElement>, date: string) => {
    if (event.button !== 0 || (event.target as HTMLElement).closest(".cal-block, .cal-pin")) return;
    const column = event.currentTarget;
    const pressed = snapDown(minuteAt(column, event.clientY));
    const startY = event.clientY;
    let dragging = false;
    const rangeTo = (clientY: number) => {
      const pointer = snapNear(minuteAt(column, clientY));
      let start = Math.min(pressed, pointer);
      let end = Math.max(pressed, pointer, start + SHORTEST);
      if (end > DAY_MINUTES) {
        end = DAY_MINUTES;
        start = Math.min(start, DAY_MINUTES - SHORTEST);
      }
      return { start, end };
    };
    const move = (moved: PointerEvent) => {
      if (!dragging && Math.abs(moved.clientY - startY) < CREATE_THRESHOLD) return;
      dragging = true;
      setPreview({ date, ...rangeTo(moved.clientY), label: t("calendar:page.newTask") });
    };
    const finish = (up: PointerEvent | null) => {
      stop();
      setPreview(null);
      if (!up) return;
      if (dragging) {
        const range = rangeTo(up.clientY);
        actions.create(date, range.start, range.end);
      } else {
        actions.create(date, Math.min(pressed, DAY_MINUTES - SHORTEST), Math.min(DAY_MINUTES, pressed + CLICK_LENGTH));
      }
    };
    const up = (released: PointerEvent) => finish(released);
    const escape = (key: globalThis.KeyboardEvent) => {
      if (key.key === "Escape") finish(null);
    };
    const stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("keydown", escape, true);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("keydown", escape, true);
  };

  // ---- pointer: moving and stretching blocks
  const pressBlock = (event: ReactPointerEvent<HTMLElement>, item: PlacedBlock, mode: "move" | "top" | "bottom") => {
    if (event.button !== 0) return;
    event.stopPropagation();
    const span = taskSpan(item.task);
    const column = event.currentTarget.closest<HTMLElement>(".cal-col");
    if (!span || !column) return;
    const { date, startMinutes, endMinutes } = item.block;
    const offsetOfDate = (other: string) => (daysBetween(span.startDate, other) ?? 0) * DAY_MINUTES;
    const grab = offsetOfDate(date) + minuteAt(column, event.clientY) - span.startMinutes;
    const startX = event.clientX;
    const startY = event.clientY;
    let dragging = false;
    let result: Partial<Task> | null = null;
    const track = (moved: PointerEvent) => {
      const distance =
        variant === "week"
          ? Math.max(Math.abs(moved.clientX - startX), Math.abs(moved.clientY - startY))
          : Math.abs(moved.clientY - startY);
      if (!dragging && distance < MOVE_THRESHOLD) return;
      dragging = true;
      if (mode === "move") {
        const target = (variant === "week" ? columnAt(moved.clientX, moved.clientY) : null) ?? column;
        const targetDate = target.dataset.date ?? date;
        const start = snapNear(offsetOfDate(targetDate) + minuteAt(target, moved.clientY) - grab);
        result = moveTaskTo(span.startDate, start, span.durationMinutes);
        const shown = start - offsetOfDate(targetDate);
        setPreview({ date: targetDate, start: clampDay(shown), end: clampDay(shown + span.durationMinutes) });
      } else if (mode === "top") {
        const start = Math.min(snapNear(minuteAt(column, moved.clientY)), endMinutes - SHORTEST);
        result = moveTaskTo(span.startDate, offsetOfDate(date) + start, offsetOfDate(date) + endMinutes - (offsetOfDate(date) + start));
        setPreview({ date, start, end: endMinutes });
      } else {
        const end = Math.max(snapNear(minuteAt(column, moved.clientY)), startMinutes + SHORTEST);
        result = moveTaskTo(span.startDate, span.startMinutes, (span.spanDays - 1) * DAY_MINUTES + end - span.startMinutes);
        setPreview({ date, start: startMinutes, end });
      }
    };
    const up = () => {
      window.removeEventListener("pointermove", track);
      window.removeEventListener("pointerup", up);
      setPreview(null);
      if (dragging) {
        suppressClick.current = true;
        if (result) actions.apply(item.task, result);
      }
    };
    window.addEventListener("pointermove", track);
    window.addEventListener("pointerup", up);
  };

  /** A pin follows the pointer to a new time (and, in the week, a new day), kept a quarter hour before midnight. */
  const pressPin = (event: ReactPointerEvent<HTMLElement>, task: Task) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    const column = event.currentTarget.closest<HTMLElement>(".cal-col");
    if (!column) return;
    const startX = event.clientX;
    const startY = event.clientY;
    let dragging = false;
    let target: { date: string; minute: number } | null = null;
    const track = (moved: PointerEvent) => {
      const distance =
        variant === "week"
          ? Math.max(Math.abs(moved.clientX - startX), Math.abs(moved.clientY - startY))
          : Math.abs(moved.clientY - startY);
      if (!dragging && distance < MOVE_THRESHOLD) return;
      dragging = true;
      const over = (variant === "week" ? columnAt(moved.clientX, moved.clientY) : null) ?? column;
      const minute = Math.min(DAY_MINUTES - SHORTEST, snapNear(minuteAt(over, moved.clientY)));
      target = { date: over.dataset.date ?? column.dataset.date ?? "", minute };
      setPreview({ date: target.date, start: minute, end: minute + SHORTEST });
    };
    const up = () => {
      window.removeEventListener("pointermove", track);
      window.removeEventListener("pointerup", up);
      setPreview(null);
      if (!dragging || !target) return;
      suppressClick.current = true;
      actions.apply(task, { scheduledStart: `${target.date}T${timeText(target.minute)}` });
    };
    window.addEventListener("pointermove", track);
    window.addEventListener("pointerup", up);
  };

  const pressCard = (event: ReactPointerEvent<HTMLElement>, task: Task) => {
    if (event.button !== 0 || variant !== "week") return;
    const startX = event.clientX;
    const startY = event.clientY;
    let dragging = false;
    const track = (moved: PointerEvent) => {
      if (Math.max(Math.abs(moved.clientX - startX), Math.abs(moved.clientY - startY)) >= MOVE_THRESHOLD) dragging = true;
    };
    const up = (released: PointerEvent) => {
      window.removeEventListener("pointermove", track);
      window.removeEventListener("pointerup", up);
      if (!dragging) return;
      suppressClick.current = true;
      const target = document.elementFromPoint(released.clientX, released.clientY)?.closest<HTMLElement>("[data-date]")?.dataset.date;
      if (target && target !== displayDateOf(task)) actions.apply(task, { scheduledStart: target });
    };
    window.addEventListener("pointermove", track);
    window.addEventListener("pointerup", up);
  };

  /** Alt with Left or Right moves a date-only task a day; Delete asks to delete it. */
  const keyOnCard = (event: KeyboardEvent<HTMLElement>, task: Task, date: string) => {
    const days = event.altKey ? ({ ArrowLeft: -1, ArrowRight: 1 } as Record<string, number>)[event.key] : undefined;
    if (days) {
      event.preventDefault();
      event.stopPropagation();
      actions.apply(task, { scheduledStart: addDays(date, days) });
    } else if (event.key === "Delete") {
      event.preventDefault();
      actions.askDelete(task);
    }
  };

  const clickUnlessDragged = (run: () => void) => () => {
    if (suppressClick.current) {
      suppressClick.current = false;
      return;
    }
    run();
  };

  // ---- keyboard: a quarter-hour cursor per column
  const blockAtCursor = (date: string, minute: number) =>
    (placed.get(date) ?? []).find(
      (item) => item.block.startMinutes <= minute && minute < Math.max(item.block.endMinutes, item.block.startMinutes + SHORTEST),
    );

  const focusColumn = (date: string) => {
    requestAnimationFrame(() => scroller.current?.querySelector<HTMLElement>(`.cal-col[data-date="${date}"]`)?.focus());
  };

  const moveCursor = (date: string, minute: number) => {
    const next = { date, minute: Math.min(DAY_MINUTES - SNAP, Math.max(0, minute)) };
    setCursor(next);
    const element = scroller.current;
    if (element) {
      const top = (next.minute / 60) * hour.hourHeight;
      if (top < element.scrollTop) element.scrollTop = top - hour.hourHeight;
      else if (top + hour.hourHeight > element.scrollTop + element.clientHeight)
        element.scrollTop = top - element.clientHeight + 2 * hour.hourHeight;
    }
  };

  const keyOnColumn = (event: KeyboardEvent<HTMLDivElement>, date: string) => {
    const minute = cursor?.date === date ? cursor.minute : snapDown(date === today ? nowMinute : 9 * 60);
    const item = blockAtCursor(date, minute);
    const span = item ? taskSpan(item.task) : null;
    const index = dates.indexOf(date);
    const step = (days: number) => {
      const next = index + days;
      if (next >= 0 && next < dates.length) {
        moveCursor(dates[next], minute);
        focusColumn(dates[next]);
      }
    };
    const handled = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    if (event.altKey && item && span && event.key.startsWith("Arrow")) {
      handled();
      if (event.shiftKey && (event.key === "ArrowUp" || event.key === "ArrowDown")) {
        const length = Math.max(SHORTEST, span.durationMinutes + (event.key === "ArrowDown" ? SNAP : -SNAP));
        actions.apply(item.task, moveTaskTo(span.startDate, span.startMinutes, length));
        return;
      }
      const shift = { ArrowUp: -SNAP, ArrowDown: SNAP, ArrowLeft: -DAY_MINUTES, ArrowRight: DAY_MINUTES }[event.key] ?? 0;
      const newStart = span.startMinutes + shift;
      actions.apply(item.task, moveTaskTo(span.startDate, newStart, span.durationMinutes));
      // The cursor follows the block's start when it is still on screen.
      const wholeDays = Math.floor(newStart / DAY_MINUTES);
      const newDate = addDays(span.startDate, wholeDays);
      if (dates.includes(newDate)) {
        moveCursor(newDate, newStart - wholeDays * DAY_MINUTES);
        if (newDate !== date) focusColumn(newDate);
      }
      return;
    }
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    switch (event.key) {
      case "ArrowUp":
        handled();
        return moveCursor(date, minute - SNAP);
      case "ArrowDown":
        handled();
        return moveCursor(date, minute + SNAP);
      case "PageUp":
        handled();
        return moveCursor(date, minute - 60);
      case "PageDown":
        handled();
        return moveCursor(date, minute + 60);
      case "Home":
        handled();
        return moveCursor(date, 0);
      case "End":
        handled();
        return moveCursor(date, DAY_MINUTES - SNAP);
      // Past the first or last day the key is left to the grid, whose next stop is the hour scale.
      case "ArrowLeft":
        if (index === 0) return;
        handled();
        return step(-1);
      case "ArrowRight":
        if (index === dates.length - 1) return;
        handled();
        return step(1);
      case "Enter":
      case " ":
        handled();
        if (item) actions.openTask(item.task);
        else actions.create(date, minute, Math.min(DAY_MINUTES, minute + CLICK_LENGTH));
        return;
      case "Delete":
        if (item) {
          handled();
          actions.askDelete(item.task);
        }
        return;
    }
  };

  const columnMenu = (event: ReactMouseEvent<HTMLDivElement>, date: string) => {
    if (event.target !== event.currentTarget || !cursor || cursor.date !== date) return;
    const item = blockAtCursor(date, cursor.minute);
    if (item) menuHandler(menus, actions, item.task)(event);
  };

  // ---- rendering
  const positions = (date: string) => layoutTimedBlocks((placed.get(date) ?? []).map((item) => item.block));
  const titleFrom = variant === "week" ? 18 : 20;

  const renderBlock = (item: PlacedBlock, position: ReturnType<typeof layoutTimedBlocks>[number]) => {
    const heightPx = (position.height / 100) * dayHeight;
    const { block, task } = item;
    const atCursor = cursor?.date === block.date && blockAtCursor(block.date, cursor.minute)?.key === item.key;
    return (
      <div
        key={item.key}
        role="button"
        tabIndex={-1}
        className={classNames(
          "cal-block",
          `cal-block--${task.energyLevel}`,
          atCursor && "is-current",
          block.continuesBefore && "cal-block--cont-before",
          block.continuesAfter && "cal-block--cont-after",
        )}
        data-testid="cal-block"
        data-task-id={task.id}
        data-state={task.status === "done" ? "done" : undefined}
        aria-label={`${task.title || t("calendar:page.untitled")}, ${timeLabel(block.startTime)} – ${timeLabel(block.endTime === "24:00" ? "00:00" : block.endTime)}`}
        style={{
          top: `${position.top}%`,
          height: `${position.height}%`,
          left: `${position.left}%`,
          width: `calc(${position.width}% - 2px)`,
        }}
        onPointerDown={(event) => pressBlock(event, item, "move")}
        onClick={clickUnlessDragged(() => actions.openTask(task))}
        onAuxClick={(event) => {
          if (event.button === 1) actions.duplicate(task);
        }}
        onContextMenu={menuHandler(menus, actions, task)}
      >
        {!block.continuesBefore && (
          <span className="cal-block__handle cal-block__handle--top" onPointerDown={(event) => pressBlock(event, item, "top")} />
        )}
        {heightPx >= titleFrom && (
          <span className={classNames("cal-block__title", heightPx >= 80 && "cal-block__title--tall")}>
            <TaskGlyph task={task} size={12} />
            <span className="cal-block__text">{task.title || t("calendar:page.untitled")}</span>
          </span>
        )}
        {heightPx >= 64 && (
          <span className="cal-block__time">
            {timeLabel(block.startTime)} – {block.endTime === "24:00" ? timeLabel("00:00") : timeLabel(block.endTime)}
          </span>
        )}
        {!block.continuesAfter && (
          <span className="cal-block__handle cal-block__handle--bottom" onPointerDown={(event) => pressBlock(event, item, "bottom")} />
        )}
      </div>
    );
  };

  const renderPins = (date: string) =>
    tasks
      .filter((task) => displayDateOf(task) === date && timeOf(task) && !calendarBlock(task, date) && !isMultiDay(task))
      .map((task) => (
        <button
          key={keyOf(task)}
          type="button"
          tabIndex={-1}
          className="cal-pin"
          style={{ top: `${(minutesOf(timeOf(task)!) / DAY_MINUTES) * 100}%` }}
          onPointerDown={(event) => pressPin(event, task)}
          onClick={clickUnlessDragged(() => actions.openTask(task))}
          onContextMenu={menuHandler(menus, actions, task)}
        >
          <TaskGlyph task={task} size={11} />
          {task.title || t("calendar:page.untitled")}
        </button>
      ));

  const renderAllDay = (date: string) => {
    const list = allDayOf(tasks, date);
    return (
      <div className="cal-allday__cell" data-date={date} key={date}>
        {list.slice(0, ALL_DAY_CARDS).map((task) => (
          <button
            key={keyOf(task)}
            type="button"
            className="cal-card"
            onPointerDown={(event) => pressCard(event, task)}
            onClick={clickUnlessDragged(() => actions.openTask(task))}
            onKeyDown={(event) => keyOnCard(event, task, date)}
            onContextMenu={menuHandler(menus, actions, task)}
          >
            <TaskGlyph task={task} size={11} />
            <span className="cal-card__title">{task.title || t("calendar:page.untitled")}</span>
            {variant === "day" && (
              <span className="cal-card__meta">{task.recurrence ? recurrenceLabel(task.recurrence) : energyLabel(task.energyLevel)}</span>
            )}
          </button>
        ))}
        {list.length > ALL_DAY_CARDS && (
          <button type="button" className="cal-more" onClick={() => actions.openDay(date)}>
            {variant === "week"
              ? t("calendar:page.plusMore", { count: list.length - ALL_DAY_CARDS })
              : t("calendar:page.more", { count: list.length - ALL_DAY_CARDS })}
          </button>
        )}
      </div>
    );
  };

  const header: ReactNode =
    variant === "day" ? (
      <button
        type="button"
        className="cal-dayhead"
        onClick={() => actions.openDay(dates[0])}
        aria-label={`${formatDate(dates[0], { weekday: "long", month: "long", day: "numeric" })}, ${t("calendar:page.tasks", { count: dayCount ?? 0 })}`}
      >
        <span className="cal-dayhead__weekday">{formatDate(dates[0], { weekday: "long" })}</span>
        <span className={classNames("cal-daynum", dates[0] === today && "is-today")}>{formatDate(dates[0], { day: "numeric" })}</span>
        <span className="cal-dayhead__month">{formatDate(dates[0], { month: "long" })}</span>
        <span className="cal-count">{t("calendar:page.tasks", { count: dayCount ?? 0 })}</span>
      </button>
    ) : (
      <div className="cal-weekhead" data-arrows="horizontal">
        {dates.map((date) => {
          const count = tasksOfDay(tasks, date).length;
          return (
            <button
              type="button"
              key={date}
              className="cal-weekhead__day"
              data-date={date}
              onClick={() => actions.openDay(date)}
              aria-label={`${formatDate(date, { weekday: "long", day: "numeric", month: "long" })}, ${t("calendar:page.tasks", { count })}`}
            >
              <span className="cal-weekhead__name">{formatDate(date, { weekday: "short" })}</span>
              <span className={classNames("cal-daynum", date === today && "is-today")}>{formatDate(date, { day: "numeric" })}</span>
              {count > 0 && <span className="cal-count">{count}</span>}
            </button>
          );
        })}
      </div>
    );

  const columns = `3.5rem repeat(${dates.length}, minmax(0, 1fr))`;

  return (
    <div className={classNames("cal-grid", `cal-grid--${variant}`, hour.dragging && "is-zooming")}>
      <div className="cal-grid__head" data-region style={{ gridTemplateColumns: variant === "week" ? columns : undefined }}>
        {variant === "week" && <span />}
        {header}
      </div>
      {lanes.items.length > 0 && (
        <div className="cal-banner" style={{ gridTemplateColumns: columns }} data-region>
          <span className="cal-banner__label">{t("calendar:page.multi")}</span>
          <div
            className="cal-banner__lanes"
            style={{
              gridTemplateColumns: `repeat(${dates.length}, minmax(0, 1fr))`,
              gridTemplateRows: `repeat(${lanes.laneCount}, 1.5rem)`,
            }}
          >
            {lanes.items.map((item) => (
              <button
                key={keyOf(item.task)}
                type="button"
                className="cal-banner__bar"
                style={{ gridColumn: `${item.startIndex + 1} / ${item.endIndex + 2}`, gridRow: item.lane + 1 }}
                aria-label={t("calendar:page.spans", {
                  title: item.task.title || t("calendar:page.untitled"),
                  count: taskSpan(item.task)?.spanDays ?? 0,
                })}
                onClick={() => actions.openTask(item.task)}
              >
                {item.continuesBefore && <span aria-hidden="true">‹</span>}
                <span className="cal-banner__title">{item.task.title || t("calendar:page.untitled")}</span>
                {item.continuesAfter && <span aria-hidden="true">›</span>}
              </button>
            ))}
          </div>
        </div>
      )}
      <div className="cal-allday" style={{ gridTemplateColumns: columns }} data-region data-arrows="horizontal">
        <span className="cal-allday__label" />
        {dates.map(renderAllDay)}
      </div>
      <div className="cal-grid__scroll" ref={setScroller} data-region>
        <div className="cal-grid__body" style={{ gridTemplateColumns: columns, height: dayHeight }} data-arrows="horizontal">
          <div
            className="cal-hours"
            role="slider"
            tabIndex={0}
            aria-label={t("calendar:page.hourSpacing")}
            aria-valuemin={hour.minHourHeight}
            aria-valuemax={hour.maxHourHeight}
            aria-valuenow={hour.hourHeight}
            aria-orientation="vertical"
            data-arrow-stop
            onPointerDown={hour.startHourHeightDrag}
            onDoubleClick={(event) => hour.resetHeight(event.clientY)}
            onKeyDown={hour.onSliderKey}
          >
            {Array.from({ length: 24 }, (_, h) => (
              <span key={h} className="cal-hours__label" style={{ top: h * hour.hourHeight }}>
                {h === 0 ? "" : timeLabel(timeText(h * 60))}
              </span>
            ))}
          </div>
          {dates.map((date) => {
            const placedHere = placed.get(date) ?? [];
            const layout = positions(date);
            const showCursor = cursor?.date === date;
            return (
              <div
                key={date}
                className={classNames(
                  "cal-col",
                  date === today && "is-today",
                  (date === today || (!dates.includes(today) && date === dates[0])) && "is-selected",
                )}
                data-date={date}
                data-testid="cal-column"
                data-arrow-stop
                tabIndex={0}
                role="group"
                aria-label={t("calendar:page.slot", {
                  day: formatDate(date, { weekday: "long", day: "numeric", month: "long" }),
                  time: timeLabel(timeText(showCursor ? cursor.minute : 9 * 60)),
                })}
                aria-description={t("calendar:page.gridHelp")}
                style={{ backgroundSize: `100% ${hour.hourHeight}px` }}
                onPointerDown={(event) => pressEmpty(event, date)}
                onKeyDown={(event) => keyOnColumn(event, date)}
                onFocus={() => {
                  if (cursor?.date !== date) setCursor({ date, minute: snapDown(date === today ? nowMinute : 9 * 60) });
                }}
                onContextMenu={(event) => columnMenu(event, date)}
              >
                {zoneOverlays(zones, date).map((overlay, index) => (
                  <div
                    key={index}
                    className={classNames("cal-zone", `cal-zone--${overlay.color}`, overlay.blocking && "cal-zone--blocking")}
                    data-testid="cal-zone"
                    style={{ top: `${overlay.top}%`, height: `${overlay.height}%` }}
                    title={overlay.label}
                  >
                    <span className="cal-zone__label">{overlay.label}</span>
                  </div>
                ))}
                {date === today && <div className="cal-now" style={{ top: `${(nowMinute / DAY_MINUTES) * 100}%` }} />}
                {placedHere.map((item, index) => renderBlock(item, layout[index]))}
                {renderPins(date)}
                {preview?.date === date && (
                  <div
                    className="cal-preview"
                    style={{
                      top: `${(preview.start / DAY_MINUTES) * 100}%`,
                      height: `${((preview.end - preview.start) / DAY_MINUTES) * 100}%`,
                    }}
                  >
                    {preview.label && <span>{preview.label}</span>}
                    <span className="cal-preview__time">
                      {timeLabel(timeText(preview.start))} – {timeLabel(timeText(preview.end % DAY_MINUTES))}
                    </span>
                  </div>
                )}
                {showCursor && (
                  <div
                    className="cal-cursor"
                    aria-hidden="true"
                    style={{ top: `${(cursor.minute / DAY_MINUTES) * 100}%`, height: `${(SNAP / DAY_MINUTES) * 100}%` }}
                  />
                )}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
