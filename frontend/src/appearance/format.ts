// Locale-aware formatting and the calendar-date helpers shared by the views.
import { currentLocale, localeTag, t } from "./i18n";

type DateInput = Date | number | string;

const DAY_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Reads a date, epoch milliseconds, a "YYYY-MM-DD" day (local midnight) or other date text. */
export function toDate(value: DateInput): Date {
  if (value instanceof Date) return value;
  if (typeof value === "number") return new Date(value);
  const day = DAY_KEY.exec(value);
  if (day) return new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3]));
  return new Date(value);
}

const formatterCache = new Map<string, Intl.DateTimeFormat | Intl.NumberFormat>();

function cached<T extends Intl.DateTimeFormat | Intl.NumberFormat>(kind: string, options: object, make: (tag: string) => T): T {
  const tag = localeTag(currentLocale());
  const key = `${kind}|${tag}|${JSON.stringify(options)}`;
  let formatter = formatterCache.get(key) as T | undefined;
  if (!formatter) {
    formatter = make(tag);
    formatterCache.set(key, formatter);
  }
  return formatter;
}

export function formatDate(value: DateInput, options: Intl.DateTimeFormatOptions = {}): string {
  return cached("date", options, (tag) => new Intl.DateTimeFormat(tag, options)).format(toDate(value));
}

export function formatTime(value: DateInput, options: Intl.DateTimeFormatOptions = { hour: "numeric", minute: "2-digit" }): string {
  return cached("time", options, (tag) => new Intl.DateTimeFormat(tag, options)).format(toDate(value));
}

export function formatNumber(value: number, options: Intl.NumberFormatOptions = {}): string {
  return cached("number", options, (tag) => new Intl.NumberFormat(tag, options)).format(value);
}

/** A share given in percent (35.9 for 35.9 %), written the way the language writes percentages. */
export function formatPercent(percent: number, maximumFractionDigits = 0): string {
  return formatNumber(percent / 100, { style: "percent", maximumFractionDigits });
}

/** Weekday name for 0 = Sunday … 6 = Saturday. */
export function weekdayName(index: number, style: "long" | "short" | "narrow" = "long"): string {
  // 1 January 2023 was a Sunday.
  return formatDate(Date.UTC(2023, 0, 1 + index), { weekday: style, timeZone: "UTC" });
}

/** Weekday numbers in display order: weeks start on Monday. */
export const WEEKDAYS_IN_ORDER = [1, 2, 3, 4, 5, 6, 0] as const;

export function relativeDayLabel(offset: number): string | null {
  if (offset === 0) return t("common:relative.today");
  if (offset === 1) return t("common:relative.tomorrow");
  if (offset === -1) return t("common:relative.yesterday");
  return null;
}

export function startOfDay(value: DateInput): Date {
  const date = toDate(value);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

export function startOfWeek(value: DateInput): Date {
  const day = startOfDay(value);
  const sinceMonday = (day.getDay() + 6) % 7;
  return addDays(day, -sinceMonday);
}

export function startOfMonth(value: DateInput): Date {
  const date = toDate(value);
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

export function addDays(value: DateInput, days: number): Date {
  const date = toDate(value);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
}

export function addMonths(value: DateInput, months: number): Date {
  const date = toDate(value);
  return new Date(date.getFullYear(), date.getMonth() + months, 1);
}

const pad2 = (n: number) => String(n).padStart(2, "0");

export function toDayKey(value: DateInput): string {
  const date = toDate(value);
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function fromDayKey(key: string): Date | null {
  const match = DAY_KEY.exec(key);
  return match ? new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3])) : null;
}

export function monthGrid(value: DateInput): Date[] {
  const first = startOfWeek(startOfMonth(value));
  return Array.from({ length: 42 }, (_, i) => addDays(first, i));
}

export function weekDays(value: DateInput): Date[] {
  const first = startOfWeek(value);
  return Array.from({ length: 7 }, (_, i) => addDays(first, i));
}

export const longDayLabel = (value: DateInput) => formatDate(value, { weekday: "long", month: "long", day: "numeric" });
export const monthLabel = (value: DateInput) => formatDate(value, { month: "long", year: "numeric" });
export const CALENDAR_VIEWS = ["day", "week", "month"] as const;
export const DAY_HOURS = Array.from({ length: 24 }, (_, hour) => hour);

export function formatTimeOfDay(minutes: number): string {
  return `${pad2(Math.floor(minutes / 60))}:${pad2(minutes % 60)}`;
}

export function parseTimeOfDay(text: string): number | null {
  const match = /^(\d{1,2}):(\d{2})$/.exec(text.trim());
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours <= 23 && minutes <= 59 ? hours * 60 + minutes : null;
}
