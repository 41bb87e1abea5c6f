// Calendar-day arithmetic on "YYYY-MM-DD" texts. Days are counted on the
// calendar itself, never as milliseconds between local midnights: a day that
// loses or gains an hour to daylight saving, or whose midnight does not exist,
// is still exactly one day.

const DAY_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;
const MS_PER_DAY = 86_400_000;

export interface DayParts {
  year: number;
  month: number;
  day: number;
}

export const isDayKey = (value: unknown): value is string => typeof value === "string" && DAY_KEY.test(value);

/** Year, month (1-12) and day of a "YYYY-MM-DD" text; the calendar is not checked. */
export function dayParts(key: string): DayParts | null {
  const match = DAY_KEY.exec(key);
  return match ? { year: Number(match[1]), month: Number(match[2]), day: Number(match[3]) } : null;
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");

/** The day as a number on a calendar without time zones. */
function dayNumber(parts: DayParts): number {
  return Math.round(Date.UTC(parts.year, parts.month - 1, parts.day) / MS_PER_DAY);
}

function keyOfDayNumber(number: number): string {
  const date = new Date(number * MS_PER_DAY);
  return `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
}

/** The date `days` calendar days after the key (before it when negative). */
export function addDays(key: string, days: number): string {
  const parts = dayParts(key);
  return parts ? keyOfDayNumber(dayNumber(parts) + days) : key;
}

/** Calendar days from `from` to `to`; null when either is not a date. */
export function daysBetween(from: string, to: string): number | null {
  const a = dayParts(from);
  const b = dayParts(to);
  return a && b ? dayNumber(b) - dayNumber(a) : null;
}

/** 0 = Sunday … 6 = Saturday. */
export function weekdayOf(key: string): number {
  const parts = dayParts(key);
  return parts ? new Date(Date.UTC(parts.year, parts.month - 1, parts.day)).getUTCDay() : 0;
}

/** The Monday on or before the date. */
export function mondayOf(key: string): string {
  return addDays(key, -((weekdayOf(key) + 6) % 7));
}

/** The local calendar date of an instant. */
export function localDayKey(instant: number | Date): string {
  const date = instant instanceof Date ? instant : new Date(instant);
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The local "HH:MM" of an instant. */
export function localTimeOf(instant: number | Date): string {
  const date = instant instanceof Date ? instant : new Date(instant);
  return `${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/**
 * The instant of a wall-clock time on a local date: minutes past the date's
 * start as the clock reads them (minutes beyond a day run into the next ones).
 * A time that daylight saving skips lands just after the gap.
 */
export function localInstant(key: string, minutes: number): number | null {
  const parts = dayParts(key);
  if (!parts) return null;
  const hours = Math.floor(minutes / 60);
  const instant = new Date(parts.year, parts.month - 1, parts.day, hours, minutes - hours * 60).getTime();
  return Number.isFinite(instant) ? instant : null;
}

/** "YYYY-MM" of a date. */
export const monthKeyOf = (key: string) => key.slice(0, 7);

export const dayOfMonth = (key: string) => dayParts(key)?.day ?? 0;

/** The last day of the date's month. */
export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}
