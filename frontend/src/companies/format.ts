// How check-in figures read everywhere: clocks, durations, times of day, status
// labels, and the calendar windows of the dashboard's periods.
import { t } from "../appearance/i18n";
import { hoursAndMinutes } from "../appearance/duration";
import { addDays, formatTime, startOfDay } from "../appearance/format";
import { errorText } from "../bridge/errors";

const wholeMinutes = (minutes: number) => Math.max(0, Math.round(Number.isFinite(minutes) ? minutes : 0));

/** Hours and two-digit minutes: 75 reads 1:15. */
export function formatClock(minutes: number): string {
  const m = wholeMinutes(minutes);
  return `${Math.floor(m / 60)}:${String(m % 60).padStart(2, "0")}`;
}

/** Compact hours and minutes: 45m, 2h, 1h 15m. */
export function formatDuration(minutes: number): string {
  return hoursAndMinutes(wholeMinutes(minutes));
}

/** The local time of an instant on a 24-hour clock, in the display language. */
export const formatTimeOfDay = (at: number) => formatTime(at, { hour: "2-digit", minute: "2-digit", hourCycle: "h23" });

export const CHECKIN_STATUSES = ["on_site", "late", "checked_out", "missing_checkout"] as const;
export type CheckinStatus = (typeof CHECKIN_STATUSES)[number];

export interface StatusLook {
  label: string;
  dot: string;
  text: string;
}

const STATUS_TONES: Record<CheckinStatus, { dot: string; text: string }> = {
  on_site: { dot: "sage", text: "sage-deep" },
  late: { dot: "amber", text: "amber" },
  checked_out: { dot: "ink-faint", text: "ink-muted" },
  missing_checkout: { dot: "rose", text: "oxblood" },
};

export function checkinStatusLabels(): Record<CheckinStatus, StatusLook> {
  return Object.fromEntries(
    CHECKIN_STATUSES.map((status) => [status, { label: t(`companies:checkin.status.${status}`), ...STATUS_TONES[status] }]),
  ) as Record<CheckinStatus, StatusLook>;
}

/** An unknown status keeps its own text in the checked-out look. */
export function statusLook(status: string): StatusLook {
  const known = checkinStatusLabels()[status as CheckinStatus];
  return known ?? { label: status, ...STATUS_TONES.checked_out };
}

export type DashboardPeriod = "today" | "week" | "payPeriod";

export function recapRangeFor(period: string): "today" | "week" | "month" {
  if (period === "week") return "week";
  if (period === "payPeriod") return "month";
  return "today";
}

const DAYS_BACK: Record<DashboardPeriod, number> = { today: 0, week: 6, payPeriod: 13 };

/** Whole local days ending tonight; counted in calendar days, so a clock change inside keeps midnight. */
export function exportWindowFor(period: string, now = Date.now()): { from: string; to: string } {
  const back = DAYS_BACK[period as DashboardPeriod] ?? 0;
  const from = addDays(startOfDay(now), -back);
  const day = new Date(now);
  const to = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 23, 59, 59, 999);
  return { from: from.toISOString(), to: to.toISOString() };
}

/** The backend refused for want of a right. */
export function isPermissionError(error: unknown): boolean {
  const text = errorText(error).toLowerCase();
  return text.includes("status 403") || text.includes("forbidden");
}
