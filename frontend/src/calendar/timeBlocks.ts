// The time a timed task occupies: its span from the start (which may run over
// midnight and over several days), its part on one day, the lanes of tasks of
// three days or more, and the stretches where demanding tasks pile up. Minutes
// count from local midnight as the clock reads it, never as elapsed time.
import { addDays, daysBetween } from "../tasks/calendarDays";
import { minutesOf, timeText } from "../tasks/schedule";
import { displayDateOf, normalizeEstimate, scheduleOf, type EnergyLevel, type Task } from "../tasks/taskRecord";
import { DAY_MINUTES } from "./zoneRules";

export const MULTI_DAY_THRESHOLD = 3;
const DEFAULT_DURATION = 30;

export interface TaskSpan {
  startDate: string;
  startMinutes: number;
  durationMinutes: number;
  endMinutes: number;
  spanDays: number;
}

export interface DayPart {
  startMinutes: number;
  endMinutes: number;
  continuesBefore: boolean;
  continuesAfter: boolean;
}

export interface DayBlock extends DayPart {
  date: string;
  startTime: string;
  endTime: string;
  isFirst: boolean;
  isLast: boolean;
  spanDays: number;
}

export interface CalendarBlock {
  date: string;
  startTime: string;
  endTime: string;
  source: "manual" | "auto";
  energyLevel: EnergyLevel;
  durationMinutes: number;
  titleFingerprint: string;
  updatedAt: number;
  continuesBefore: boolean;
  continuesAfter: boolean;
}

export interface OverloadWarning {
  date: string;
  startTime: string;
  endTime: string;
  count: number;
  taskTitles: string[];
}

export function taskSpan(task: Task): TaskSpan | null {
  const schedule = scheduleOf(task);
  const startDate = displayDateOf(task);
  if (!schedule?.time || !startDate) return null;
  const startMinutes = minutesOf(schedule.time);
  const durationMinutes = normalizeEstimate(task.estimatedMinutes) ?? DEFAULT_DURATION;
  const endMinutes = startMinutes + durationMinutes;
  return { startDate, startMinutes, durationMinutes, endMinutes, spanDays: Math.max(1, Math.ceil(endMinutes / DAY_MINUTES)) };
}

export const isMultiDay = (task: Task) => (taskSpan(task)?.spanDays ?? 0) >= MULTI_DAY_THRESHOLD;

/** The part of [start, end) (minutes from the start date's midnight) that falls on the date, relative to that day. */
export function clipToDay(startDate: string, startMinutes: number, endMinutes: number, date: string): DayPart | null {
  const days = daysBetween(startDate, date);
  if (days === null) return null;
  const offset = days * DAY_MINUTES;
  const start = Math.max(startMinutes, offset);
  const end = Math.min(endMinutes, offset + DAY_MINUTES);
  if (end <= start) return null;
  return {
    startMinutes: start - offset,
    endMinutes: end - offset,
    continuesBefore: startMinutes < offset,
    continuesAfter: endMinutes > offset + DAY_MINUTES,
  };
}

const clockText = (minutes: number) => timeText(Math.min(DAY_MINUTES, Math.max(0, minutes)));

export function blockOn(task: Task, date: string): DayBlock | null {
  const span = taskSpan(task);
  if (!span) return null;
  const part = clipToDay(span.startDate, span.startMinutes, span.endMinutes, date);
  if (!part) return null;
  return {
    ...part,
    date,
    startTime: clockText(part.startMinutes),
    endTime: clockText(part.endMinutes),
    isFirst: !part.continuesBefore,
    isLast: !part.continuesAfter,
    spanDays: span.spanDays,
  };
}

export const titleFingerprint = (title: string) => title.trim().toLowerCase().replace(/\s+/g, " ");

export function calendarBlock(task: Task, date: string): CalendarBlock | null {
  if (isMultiDay(task)) return null;
  const block = blockOn(task, date);
  if (!block) return null;
  return {
    date,
    startTime: block.startTime,
    endTime: block.endTime,
    source: task.scheduleFlexibility === "fixed" ? "manual" : "auto",
    energyLevel: task.energyLevel,
    durationMinutes: block.endMinutes - block.startMinutes,
    titleFingerprint: titleFingerprint(task.title),
    updatedAt: task.updatedAt,
    continuesBefore: block.continuesBefore,
    continuesAfter: block.continuesAfter,
  };
}

/** The patch that places a task at an absolute start (minutes from the start date's midnight); every move makes it fixed. */
export function moveTaskTo(startDate: string, startMinutes: number, duration: number): Partial<Task> {
  const wholeDays = Math.floor(startMinutes / DAY_MINUTES);
  const rest = startMinutes - wholeDays * DAY_MINUTES;
  return {
    estimatedMinutes: Math.min(43_200, Math.max(15, Math.round(duration))),
    scheduledStart: `${addDays(startDate, wholeDays)}T${timeText(rest)}`,
    scheduleFlexibility: "fixed",
  };
}

export interface LaneItem {
  task: Task;
  startIndex: number;
  endIndex: number;
  continuesBefore: boolean;
  continuesAfter: boolean;
  lane: number;
}

export function multiDayLanes(tasks: readonly Task[], dates: readonly string[]): { items: LaneItem[]; laneCount: number } {
  if (dates.length === 0) return { items: [], laneCount: 0 };
  const first = dates[0];
  const last = dates[dates.length - 1];
  const candidates: (Omit<LaneItem, "lane"> & { startMinutes: number })[] = [];
  for (const task of tasks) {
    const span = taskSpan(task);
    if (!span || span.spanDays < MULTI_DAY_THRESHOLD) continue;
    const endDate = addDays(span.startDate, Math.ceil(span.endMinutes / DAY_MINUTES) - 1);
    if (endDate < first || span.startDate > last) continue;
    const rawStart = daysBetween(first, span.startDate) ?? 0;
    const rawEnd = daysBetween(first, endDate) ?? 0;
    candidates.push({
      task,
      startIndex: Math.max(0, rawStart),
      endIndex: Math.min(dates.length - 1, rawEnd),
      continuesBefore: rawStart < 0,
      continuesAfter: rawEnd > dates.length - 1,
      startMinutes: span.startMinutes,
    });
  }
  candidates.sort((a, b) => a.startIndex - b.startIndex || a.endIndex - b.endIndex || a.startMinutes - b.startMinutes);
  const laneEnds: number[] = [];
  const items = candidates.map(({ startMinutes: _unused, ...item }) => {
    let lane = laneEnds.findIndex((end) => end < item.startIndex);
    if (lane < 0) lane = laneEnds.length;
    laneEnds[lane] = item.endIndex;
    return { ...item, lane };
  });
  return { items, laneCount: laneEnds.length };
}

const WINDOW_MINUTES = 120;
const WINDOW_STEP = 30;
const LAST_WINDOW_START = 22 * 60;
const CROWD = 2;

export function overloadWarnings(tasks: readonly Task[], date: string): OverloadWarning[] {
  const blocks = tasks
    .filter((task) => task.energyLevel === "high" && task.status !== "done")
    .flatMap((task) => {
      const block = calendarBlock(task, date);
      return block ? [{ task, start: minutesOf(block.startTime), end: minutesOf(block.endTime) }] : [];
    });
  for (let start = 0; start <= LAST_WINDOW_START; start += WINDOW_STEP) {
    const end = start + WINDOW_MINUTES;
    const inside = blocks.filter((block) => block.start < end && block.end > start);
    if (inside.length > CROWD) {
      return [
        {
          date,
          startTime: timeText(start),
          endTime: timeText(end),
          count: inside.length,
          taskTitles: inside.map((block) => block.task.title || "Untitled task"),
        },
      ];
    }
  }
  return [];
}
