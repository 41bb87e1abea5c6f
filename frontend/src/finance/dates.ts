// Calendar dates of the money model, written "YYYY-MM-DD". Arithmetic runs on
// UTC midnights so a daylight-saving change never moves a day.
import { formatDate, toDayKey } from "../appearance/format";

const DAY_KEY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_MS = 86_400_000;

/** Epoch milliseconds of the day's UTC midnight, or null for text that is not a real calendar date. */
export function dayValue(key: string): number | null {
  const match = typeof key === "string" ? DAY_KEY.exec(key) : null;
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const value = Date.UTC(year, month - 1, day);
  const back = new Date(value);
  return back.getUTCFullYear() === year && back.getUTCMonth() === month - 1 && back.getUTCDate() === day ? value : null;
}

export const isDayKey = (key: unknown): key is string => typeof key === "string" && dayValue(key) !== null;

function keyOf(value: number): string {
  return new Date(value).toISOString().slice(0, 10);
}

export function addDayCount(key: string, days: number): string {
  return keyOf((dayValue(key) ?? 0) + days * DAY_MS);
}

/** Whole calendar days from `from` to `to`. */
export function daysBetween(from: string, to: string): number {
  return Math.round(((dayValue(to) ?? 0) - (dayValue(from) ?? 0)) / DAY_MS);
}

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** The same day of the month n months later, or that month's last day when it is shorter. */
export function addMonthsClamped(key: string, months: number): string {
  const date = new Date(dayValue(key) ?? 0);
  const total = date.getUTCFullYear() * 12 + date.getUTCMonth() + months;
  const year = Math.floor(total / 12);
  const month = total - year * 12;
  const day = Math.min(date.getUTCDate(), daysInMonth(year, month + 1));
  return keyOf(Date.UTC(year, month, day));
}

export const todayKey = (now: Date | number = Date.now()) => toDayKey(now);
export const monthKey = (key: string) => key.slice(0, 7);
export const firstOfMonth = (month: string) => `${month}-01`;
export function lastOfMonth(month: string): string {
  const [year, number] = month.split("-").map(Number);
  return `${month}-${String(daysInMonth(year, number)).padStart(2, "0")}`;
}

/** "Mar 5" style label of a day. */
export const shortDayLabel = (key: string) => (isDayKey(key) ? formatDate(key, { month: "short", day: "numeric" }) : key);
