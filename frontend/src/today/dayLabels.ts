// Small texts the Today widgets share: the greeting of the hour, how far a day
// lies ahead or behind, and durations.
import { hoursAndMinutes } from "../appearance/duration";
import { formatDate } from "../appearance/format";
import { t } from "../appearance/i18n";
import { daysBetween, isDayKey, localDayKey } from "../tasks/calendarDays";

const PARTS: readonly { part: string; until: number }[] = [
  { part: "night", until: 4 },
  { part: "dawn", until: 6 },
  { part: "morning", until: 11 },
  { part: "midday", until: 13 },
  { part: "afternoon", until: 17 },
  { part: "evening", until: 21 },
  { part: "lateEvening", until: 23 },
];
const GREETINGS_PER_PART = 4;
const DAY_MS = 86_400_000;

/** The part of the day and which of its greetings: the same all day, another the next. */
export function greetingFor(date: Date): { part: string; index: number } {
  const hour = date.getHours();
  const part = PARTS.find((entry) => hour <= entry.until)!.part;
  const midnight = new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  const day = Math.floor(midnight / DAY_MS);
  return { part, index: ((day % GREETINGS_PER_PART) + GREETINGS_PER_PART) % GREETINGS_PER_PART };
}

export const greetingText = (date: Date) => {
  const { part, index } = greetingFor(date);
  return t(`today:greeting.${part}.${index}`);
};

const dayKeyOf = (value: number | string) => (typeof value === "string" && isDayKey(value) ? value : localDayKey(Number(value)));

export function dayAheadLabel(value: number | string, now = Date.now()): string {
  const key = dayKeyOf(value);
  const days = daysBetween(localDayKey(now), key) ?? 0;
  if (days === 0) return t("today:ahead.today");
  if (days === 1) return t("today:ahead.tomorrow");
  if (days < 0) return t("today:ahead.ago", { count: -days });
  if (days < 7) return formatDate(key, { weekday: "short" });
  return formatDate(key, { month: "short", day: "numeric" });
}

export function sinceLabel(instant: number, now = Date.now()): string {
  const days = daysBetween(localDayKey(instant), localDayKey(now)) ?? 0;
  if (days <= 0) return t("today:since.today");
  if (days === 1) return t("today:since.yesterday");
  if (days < 7) return t("today:since.daysAgo", { count: days });
  return formatDate(instant, { month: "short", day: "numeric" });
}

export const minutesOfDay = (date: Date) => date.getHours() * 60 + date.getMinutes();

export const durationLabel = hoursAndMinutes;
