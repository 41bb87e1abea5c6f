// The "when" chip: a date from a month grid, all day or a start and a length.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { formatDuration, type DurationUnit } from "../../../appearance/duration";
import { formatDate, weekdayName } from "../../../appearance/format";
import { t } from "../../../appearance/i18n";
import { classNames } from "../../../widgets/classNames";
import { addDays, daysBetween, localDayKey, mondayOf, weekdayOf } from "../../calendarDays";
import { minutesOf, timeText } from "../../schedule";
import { normalizeEstimate, scheduleOf, todayKey, type Task } from "../../taskRecord";
import { ChipPopover } from "./ChipPopover";

const STEP = 15;
const MAX_START = 24 * 60 - STEP;
const MAX_DURATION = 43_200;
const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

/** "Today", "Tomorrow", "Yesterday", the weekday within the week ahead, else the short date. */
export function dayWord(date: string, today = todayKey()): string {
  const offset = daysBetween(today, date) ?? 0;
  if (offset === 0) return t("tasks:when.today");
  if (offset === 1) return t("tasks:when.tomorrow");
  if (offset === -1) return t("common:relative.yesterday");
  if (offset >= 2 && offset <= 6) return weekdayName(weekdayOf(date));
  return formatDate(date, { month: "short", day: "numeric" });
}

export function durationText(minutes: number | null): string {
  if (!minutes) return t("tasks:when.noLength");
  const days = Math.floor(minutes / 1440);
  const hours = Math.floor((minutes % 1440) / 60);
  const rest = minutes % 60;
  const parts: [DurationUnit, number][] = [
    ["day", days],
    ["hour", hours],
    ["minute", rest],
  ];
  return formatDuration(parts.filter(([, amount]) => amount > 0));
}

export function whenChipText(task: Task, today = todayKey()): string {
  const schedule = scheduleOf(task);
  if (!schedule) return t("tasks:when.notScheduled");
  const day = dayWord(schedule.date, today);
  if (!schedule.time) return t("tasks:when.allDayChip", { day });
  const end = minutesOf(schedule.time) + (normalizeEstimate(task.estimatedMinutes) ?? 30);
  const extraDays = Math.floor(end / 1440);
  const endText = timeText(end % 1440) + (extraDays > 0 ? t("tasks:when.plusDays", { count: extraDays }) : "");
  return t("tasks:when.timeChip", { day, start: schedule.time, end: endText });
}

export interface Local {
  date: string | null;
  start: number;
  duration: number;
  mode: "allDay" | "time";
  month: string;
}

function initialState(task: Task): Local {
  const schedule = scheduleOf(task);
  const date = schedule?.date ?? null;
  return {
    date,
    start: schedule?.time ? minutesOf(schedule.time) : 9 * 60,
    duration: clamp(normalizeEstimate(task.estimatedMinutes) ?? 60, 15, MAX_DURATION),
    mode: schedule?.time ? "time" : "allDay",
    month: `${(date ?? todayKey()).slice(0, 7)}-01`,
  };
}

/** The schedule patch of the picker's state: all day keeps the estimate, a time sets both. */
export function patchOf(state: Local): Partial<Task> {
  if (!state.date) return { scheduledStart: undefined };
  if (state.mode === "allDay") return { scheduledStart: state.date };
  return {
    scheduledStart: `${state.date}T${timeText(clamp(state.start, 0, MAX_START))}`,
    estimatedMinutes: clamp(state.duration, 15, MAX_DURATION),
  };
}

const BAR_START = 6 * 60;
const BAR_MINUTES = 18 * 60;
const toStep = (minutes: number) => Math.round(minutes / STEP) * STEP;

export type BarDrag = "move" | "resize";

/** Where a drag on the time bar puts the block: the start or the length, in whole steps, within the bar's rules. */
export function draggedTime(kind: BarDrag, origin: { start: number; duration: number }, deltaMinutes: number) {
  if (kind === "move") return { start: clamp(toStep(origin.start + deltaMinutes), BAR_START, MAX_START), duration: origin.duration };
  return { start: origin.start, duration: clamp(toStep(origin.duration + deltaMinutes), STEP, MAX_DURATION) };
}

interface TimeBarProps {
  start: number;
  duration: number;
  onPreview: (start: number, duration: number) => void;
  onCommit: (start: number, duration: number) => void;
}

/** The day from 06:00 to 24:00 with the task's block: drag the block to move it, its right edge to lengthen it. */
function TimeBar({ start, duration, onPreview, onCommit }: TimeBarProps) {
  const barRef = useRef<HTMLDivElement>(null);
  const drag = useRef<{
    kind: BarDrag;
    x: number;
    origin: { start: number; duration: number };
    result: { start: number; duration: number };
  } | null>(null);
  const left = clamp((start - BAR_START) / BAR_MINUTES, 0, 1);
  const width = Math.max(0.04, Math.min(duration / BAR_MINUTES, 1 - left));
  const begin = (kind: BarDrag) => (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { kind, x: event.clientX, origin: { start, duration }, result: { start, duration } };
  };
  const move = (event: ReactPointerEvent) => {
    const current = drag.current;
    const bar = barRef.current;
    if (!current || !bar) return;
    const minutes = ((event.clientX - current.x) / bar.getBoundingClientRect().width) * BAR_MINUTES;
    const next = draggedTime(current.kind, current.origin, minutes);
    if (next.start === current.result.start && next.duration === current.result.duration) return;
    current.result = next;
    onPreview(next.start, next.duration);
  };
  const end = () => {
    const current = drag.current;
    drag.current = null;
    if (current && (current.result.start !== current.origin.start || current.result.duration !== current.origin.duration)) {
      onCommit(current.result.start, current.result.duration);
    }
  };
  return (
    <div className="when-picker__bar" ref={barRef} aria-hidden="true" data-testid="when-bar">
      <span
        className="when-picker__block"
        style={{ left: `${left * 100}%`, width: `${width * 100}%` }}
        onPointerDown={begin("move")}
        onPointerMove={move}
        onPointerUp={end}
        onPointerCancel={end}
        data-testid="when-block"
      >
        <span
          className="when-picker__block-edge"
          onPointerDown={begin("resize")}
          onPointerMove={move}
          onPointerUp={end}
          onPointerCancel={end}
          data-testid="when-block-edge"
        />
      </span>
    </div>
  );
}

const shiftMonth = (month: string, by: number) => {
  const [year, m] = month.split("-").map(Number);
  const index = year * 12 + (m - 1) + by;
  return `${String(Math.floor(index / 12)).padStart(4, "0")}-${String((index % 12) + 1).padStart(2, "0")}-01`;
};

const PRESETS = [
  ["morning", 9 * 60],
  ["afternoon", 14 * 60],
  ["evening", 18 * 60],
  ["night", 21 * 60],
] as const;

function WhenBody({ task, onChange }: { task: Task; onChange: (patch: Partial<Task>) => void }) {
  const [state, setState] = useState(() => initialState(task));
  const today = todayKey();
  const apply = (change: Partial<Local>) => {
    const next = { ...state, ...change };
    if (!next.date && (change.mode || change.start !== undefined || change.duration !== undefined)) next.date = today;
    setState(next);
    onChange(patchOf(next));
  };
  const first = mondayOf(state.month);
  const days = Array.from({ length: 42 }, (_, i) => addDays(first, i));
  const end = state.start + state.duration;
  return (
    <div className="when-picker">
      <div className="when-picker__month" data-arrows="horizontal">
        <button
          type="button"
          className="icon-button icon-button--sm"
          aria-label={t("tasks:when.previousMonth")}
          onClick={() => setState({ ...state, month: shiftMonth(state.month, -1) })}
        >
          ‹
        </button>
        <button
          type="button"
          className="when-picker__month-label"
          title={t("tasks:when.jumpToday")}
          onClick={() => setState({ ...state, month: `${today.slice(0, 7)}-01` })}
        >
          {formatDate(state.month, { month: "long", year: "numeric" })}
        </button>
        <button
          type="button"
          className="icon-button icon-button--sm"
          aria-label={t("tasks:when.nextMonth")}
          onClick={() => setState({ ...state, month: shiftMonth(state.month, 1) })}
        >
          ›
        </button>
      </div>
      <div className="when-picker__grid" role="grid" data-arrows="both">
        {[1, 2, 3, 4, 5, 6, 0].map((day) => (
          <span key={`h${day}`} className="when-picker__weekday">
            {weekdayName(day, "narrow").toUpperCase()}
          </span>
        ))}
        {days.map((day) => (
          <button
            key={day}
            type="button"
            role="gridcell"
            aria-selected={day === state.date}
            className={classNames(
              "when-picker__day",
              day.slice(0, 7) !== state.month.slice(0, 7) && "is-outside",
              day === today && "is-today",
              day === state.date && "is-selected",
            )}
            onClick={() => apply({ date: day })}
          >
            {Number(day.slice(8))}
          </button>
        ))}
      </div>
      <div className="when-picker__shortcuts" data-arrows="horizontal">
        <button type="button" className="pill-button" onClick={() => apply({ date: today })}>
          {t("tasks:when.today")}
        </button>
        <button type="button" className="pill-button" onClick={() => apply({ date: addDays(today, 1) })}>
          {t("tasks:when.tomorrow")}
        </button>
        <button type="button" className="pill-button" onClick={() => apply({ date: localDayKey(Date.now() + 7 * 86_400_000) })}>
          {t("tasks:when.nextWeek")}
        </button>
        <button type="button" className="pill-button" onClick={() => apply({ date: null })}>
          {t("tasks:when.clear")}
        </button>
      </div>
      <div className="segmented when-picker__mode" role="radiogroup" data-arrows="horizontal">
        {(["allDay", "time"] as const).map((mode) => (
          <button
            key={mode}
            type="button"
            role="radio"
            aria-checked={state.mode === mode}
            className={classNames("segmented__option", state.mode === mode && "is-active")}
            onClick={() => apply({ mode })}
          >
            {t(mode === "allDay" ? "tasks:when.allDay" : "tasks:when.time")}
          </button>
        ))}
      </div>
      {state.mode === "time" ? (
        <div className="when-picker__time">
          <div className="when-picker__steppers" data-arrows="horizontal">
            <span className="when-picker__stepper">
              <button
                type="button"
                className="icon-button icon-button--sm"
                aria-label={t("tasks:when.earlier")}
                onClick={() => {
                  const start = Math.max(0, state.start - STEP);
                  apply({ start, duration: end - start });
                }}
              >
                −
              </button>
              <span className="when-picker__value">{timeText(state.start)}</span>
              <button
                type="button"
                className="icon-button icon-button--sm"
                aria-label={t("tasks:when.later")}
                onClick={() => {
                  const start = Math.min(end - STEP, state.start + STEP, MAX_START);
                  apply({ start, duration: end - start });
                }}
              >
                +
              </button>
            </span>
            <span className="when-picker__arrow">→</span>
            <span className="when-picker__stepper">
              <button
                type="button"
                className="icon-button icon-button--sm"
                aria-label={t("tasks:when.shorter")}
                onClick={() => apply({ duration: Math.max(15, state.duration - STEP) })}
              >
                −
              </button>
              <span className="when-picker__value">{timeText(end % 1440)}</span>
              <button
                type="button"
                className="icon-button icon-button--sm"
                aria-label={t("tasks:when.longer")}
                onClick={() => apply({ duration: Math.min(MAX_DURATION, state.duration + STEP) })}
              >
                +
              </button>
            </span>
            <span className="when-picker__duration">{durationText(state.duration)}</span>
          </div>
          <TimeBar
            start={state.start}
            duration={state.duration}
            onPreview={(start, duration) => setState({ ...state, start, duration })}
            onCommit={(start, duration) => apply({ start, duration })}
          />
          <div className="when-picker__bar-labels" aria-hidden="true">
            <span>06:00</span>
            <span>12:00</span>
            <span>18:00</span>
            <span>24:00</span>
          </div>
          <div className="when-picker__presets" data-arrows="horizontal">
            {PRESETS.map(([name, start]) => (
              <button key={name} type="button" className="pill-button" onClick={() => apply({ start })}>
                {t(`tasks:when.${name}`)}
              </button>
            ))}
          </div>
        </div>
      ) : (
        <p className="when-picker__note">{t("tasks:when.allDayNote")}</p>
      )}
    </div>
  );
}

export function WhenPicker({ task, onChange }: { task: Task; onChange: (patch: Partial<Task>) => void }) {
  return (
    <ChipPopover
      label={whenChipText(task)}
      ariaLabel={whenChipText(task)}
      width={408}
      testId="chip-when"
      tone={task.scheduledStart ? "set" : undefined}
    >
      {() => <WhenBody task={task} onChange={onChange} />}
    </ChipPopover>
  );
}
