// The rules behind the shift card, the dashboard's amendments and export, and the
// Today widget. Days are local calendar days: a day that gains or loses an hour
// to daylight saving is still one day.
import { parseTimeOfDay } from "../appearance/format";
import type { EntryAmendment } from "../companies/commands";
import type { CheckinEntry } from "../companies/records";
import { addDays, daysBetween, daysInMonth, dayParts, localDayKey, localInstant } from "../tasks/calendarDays";

/** The first entry still open; an unclosed one from an earlier day counts too. */
export const openShift = (entries: readonly CheckinEntry[]) => entries.find((entry) => entry.checkOutAt === null) ?? null;

/** The first closed entry that began today. */
export function finishedToday(entries: readonly CheckinEntry[], now: number): CheckinEntry | null {
  const today = localDayKey(now);
  return entries.find((entry) => entry.checkOutAt !== null && localDayKey(entry.checkInAt) === today) ?? null;
}

export const firstName = (entries: readonly CheckinEntry[]) => entries[0]?.memberName.trim().split(/\s+/)[0] ?? "";

export function greetingPart(hour: number): "morning" | "afternoon" | "evening" {
  if (hour < 12) return "morning";
  if (hour < 18) return "afternoon";
  return "evening";
}

/** Minutes on the clock since the shift began. */
export const runningMinutes = (entry: CheckinEntry, now: number) => Math.max(0, (now - entry.checkInAt) / 60_000);

/** "checkins-{company}-{period}.csv", the company's name reduced to lower-case letters, digits and hyphens. */
export function exportFileName(companyName: string, period: string): string {
  const slug = companyName.replace(/[^A-Za-z0-9]+/g, "-").toLowerCase();
  return `checkins-${slug}-${period}.csv`;
}

/** The instant of a "YYYY-MM-DDTHH:MM" local date and time; null unless it is a real one. */
export function parseLocalDateTime(text: string): number | null {
  const [date, time, ...rest] = text.trim().split("T");
  const parts = dayParts(date ?? "");
  const minutes = parseTimeOfDay(time ?? "");
  if (!parts || minutes === null || rest.length > 0) return null;
  if (parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.day > daysInMonth(parts.year, parts.month)) return null;
  return localInstant(date, minutes);
}

/** What the amendment dialog would change; null when nothing differs. */
export function amendmentOf(entry: CheckinEntry, summary: string, checkOutText: string): EntryAmendment | null {
  const change: EntryAmendment = {};
  if (summary !== (entry.workSummary ?? "")) change.workSummary = summary;
  if (entry.checkOutAt === null) {
    const checkOutAt = parseLocalDateTime(checkOutText);
    if (checkOutAt !== null) change.checkOutAt = checkOutAt;
  }
  return Object.keys(change).length > 0 ? change : null;
}

export interface WeekOfShifts {
  today: CheckinEntry[];
  todayMinutes: number;
  weekMinutes: number;
  /** Minutes worked on each of the last seven days, today last. */
  days: number[];
}

/** Today's entries and the minutes of the last seven calendar days, by the day each shift began. */
export function weekOfShifts(entries: readonly CheckinEntry[], now: number): WeekOfShifts {
  const todayKey = localDayKey(now);
  const firstKey = addDays(todayKey, -6);
  const days = [0, 0, 0, 0, 0, 0, 0];
  const today: CheckinEntry[] = [];
  for (const entry of entries) {
    const index = daysBetween(firstKey, localDayKey(entry.checkInAt));
    if (index === null || index < 0) continue;
    if (index < 7) days[index] += entry.workedMinutes;
    if (index >= 6) today.push(entry);
  }
  return {
    today,
    todayMinutes: today.reduce((sum, entry) => sum + entry.workedMinutes, 0),
    weekMinutes: days.reduce((sum, minutes) => sum + minutes, 0),
    days,
  };
}

/** Whole local days from the instant's date to today's. */
export const daysAgo = (instant: number, now: number) => daysBetween(localDayKey(instant), localDayKey(now)) ?? 0;
