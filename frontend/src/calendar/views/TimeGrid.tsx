// The hour grid of the day and week views: zones tinted behind, timed blocks
// laid out in lanes, pins, the all-day strip and the multi-day banner. Blocks
// are created, moved and stretched with the pointer, and with the keyboard
// from a cursor that walks the day in quarter hours.
import { useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from "react";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { recurrenceLabel } from "../../tasks/recurrence";
import { minutesOf, timeText } from "../../tasks/schedule";
import { displayDateOf, energyLabel, timeLabel, timeOf, type Task } from "../../tasks/taskRecord";
import { useContextMenuController } from "../../widgets/ContextMenu";
import { classNames } from "../../widgets/classNames";
import { layoutTimedBlocks, tasksOfDay } from "../calendarRange";
import { blockOn, calendarBlock, isMultiDay, multiDayLanes, taskSpan } from "../timeBlocks";
import { DAY_MINUTES, zoneOverlays } from "../zoneRules";
import type { Zone } from "../zones";
import { TaskGlyph } from "./TaskGlyph";
import { SNAP, snapDown, type GridActions, type PlacedBlock, type Preview } from "./timeGridModel";
import { useGridKeyboard } from "./useGridKeyboard";
import { useGridPointer } from "./useGridPointer";
import { useHourHeight } from "./useHourHeight";

const ALL_DAY_CARDS = 3;

export type { GridActions };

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

const keyOf = (task: Task) => `${task.id}|${task.occurrenceDate ?? ""}`;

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
  const { pressEmpty, pressBlock, pressPin, pressCard, clickUnlessDragged } = useGridPointer(variant, actions, setPreview);
  const { cursor, setCursor, blockAtCursor, keyOnColumn, keyOnCard } = useGridKeyboard({
    dates,
    placed,
    today,
    nowMinute,
    actions,
    scroller,
    hourHeight: hour.hourHeight,
  });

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
