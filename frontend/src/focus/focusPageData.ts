// The focus page's figures, derived from today's and the week's activity, and
// the countdown of a focus block in the page.
import { formatDate } from "../appearance/format";
import type { ActivityCategory } from "../bridge/commandTable";
import type { AppUsage, DailyActivity } from "./focusApi";

export const MIN_LEDGER_SECONDS = 300;
export const TOP_APPS = 5;

export interface LedgerRow {
  app: string;
  displayName: string | null;
  detail: string | null;
  seconds: number;
  category: ActivityCategory;
  unsorted: boolean;
}

export interface WeekDay {
  date: string;
  label: string;
  focusSeconds: number;
  ratio: number;
  hitGoal: boolean;
  partial: boolean;
}

export interface FocusPageData {
  earnedFocusSeconds: number;
  screenTimeSeconds: number;
  goalSeconds: number;
  streakDays: number;
  distractionBudgetSeconds: number;
  distractionSpentSeconds: number;
  ledger: LedgerRow[];
  week: WeekDay[];
  topAppsThisWeek: LedgerRow[];
}

const ledgerRow = (usage: AppUsage): LedgerRow => ({
  app: usage.app,
  displayName: usage.displayName ?? null,
  detail: usage.host ?? null,
  seconds: usage.seconds,
  category: usage.category,
  unsorted: Boolean(usage.unsorted),
});

/** The day's short weekday name, or its month and day when no name can be made. */
export function dayLabel(date: string): string {
  const [year, month, day] = date.split("-").map(Number);
  const when = new Date(year, month - 1, day);
  if (Number.isNaN(when.getTime())) return date.slice(5);
  return formatDate(when, { weekday: "short" });
}

export function weekDays(week: DailyActivity[], today: string): WeekDay[] {
  return week.map((day) => ({
    date: day.date,
    label: dayLabel(day.date),
    focusSeconds: day.earnedFocusSec,
    ratio: day.totalTrackedSec > 0 ? day.earnedFocusSec / day.totalTrackedSec : 0,
    hitGoal: day.hitGoal,
    partial: day.date === today,
  }));
}

/** The week's programs and sites summed per program, largest first. */
export function topApps(week: DailyActivity[]): LedgerRow[] {
  const summed = new Map<string, LedgerRow>();
  for (const usage of week.flatMap((day) => day.byApp)) {
    const seen = summed.get(usage.app);
    if (seen) seen.seconds += usage.seconds;
    else summed.set(usage.app, ledgerRow(usage));
  }
  return [...summed.values()].sort((a, b) => b.seconds - a.seconds).slice(0, TOP_APPS);
}

export function pageData(today: DailyActivity, streakDays: number, week: DailyActivity[]): FocusPageData {
  return {
    earnedFocusSeconds: today.earnedFocusSec,
    screenTimeSeconds: today.totalTrackedSec,
    goalSeconds: today.goalSec,
    streakDays,
    distractionBudgetSeconds: today.distractionBudgetSec,
    distractionSpentSeconds: today.distractionSpentSec,
    ledger: today.byApp.map(ledgerRow),
    week: weekDays(week, today.date),
    topAppsThisWeek: topApps(week),
  };
}

export const listedRows = (ledger: LedgerRow[]) => ledger.filter((row) => row.seconds >= MIN_LEDGER_SECONDS);

/** The key a category is stored under: the site when there is one, else the program, lower-cased. */
export const categoryKey = (row: Pick<LedgerRow, "app" | "detail">) => (row.detail || row.app).toLowerCase();

/** The short observations on the week; `strongest` and `goal` word them. */
export function patternLines(
  week: WeekDay[],
  words: { empty: string; strongest(day: string): string; goal(hit: number, days: number): string },
): string[] {
  if (week.length === 0) return [words.empty];
  const lines: string[] = [];
  const best = week.reduce((top, day) => (day.focusSeconds > top.focusSeconds ? day : top), week[0]);
  if (best.focusSeconds > 0) lines.push(words.strongest(longWeekday(best.date)));
  lines.push(words.goal(week.filter((day) => day.hitGoal).length, week.length));
  return lines;
}

function longWeekday(date: string): string {
  const [year, month, day] = date.split("-").map(Number);
  const when = new Date(year, month - 1, day);
  return Number.isNaN(when.getTime()) ? date : formatDate(when, { weekday: "long" });
}

/** A placeholder day shown until the first load arrives; never mixed with real figures. */
export function sampleData(today: string): FocusPageData {
  const sampleDay = (date: string, focus: number, tracked: number, hitGoal: boolean): DailyActivity => ({
    date,
    totalTrackedSec: tracked,
    sessionSec: focus,
    earnedFocusSec: focus,
    distractionSpentSec: 1200,
    goalSec: 7200,
    distractionBudgetSec: 2700,
    hitGoal,
    overBudget: false,
    byApp: [],
  });
  const dates = Array.from({ length: 7 }, (_, back) => {
    const [year, month, day] = today.split("-").map(Number);
    const when = new Date(year, month - 1, day - (6 - back));
    return `${when.getFullYear()}-${String(when.getMonth() + 1).padStart(2, "0")}-${String(when.getDate()).padStart(2, "0")}`;
  });
  const week = dates.map((date, i) => sampleDay(date, [5400, 7800, 3600, 8100, 6000, 2400, 4200][i], 21600, i % 2 === 1));
  return pageData(week[6], 3, week);
}

export type Technique = "continuous" | "pomodoro";
export type Phase = "focus" | "break";

export interface SessionSetup {
  intent: string;
  taskId: string | null;
  technique: Technique;
  durationMinutes: number;
  focusMinutes: number;
  breakMinutes: number;
  shield: "off" | "nudge" | "shield";
}

export const DEFAULT_SETUP: SessionSetup = {
  intent: "",
  taskId: null,
  technique: "continuous",
  durationMinutes: 50,
  focusMinutes: 25,
  breakMinutes: 5,
  shield: "nudge",
};

export interface Countdown {
  phase: Phase;
  round: number;
  remaining: number;
}

export const plannedMinutes = (setup: SessionSetup) => (setup.technique === "pomodoro" ? setup.focusMinutes : setup.durationMinutes);

export const startCountdown = (setup: SessionSetup): Countdown => ({ phase: "focus", round: 1, remaining: plannedMinutes(setup) * 60 });

export const phaseSeconds = (setup: SessionSetup, phase: Phase) => (phase === "break" ? setup.breakMinutes : plannedMinutes(setup)) * 60;

export const isComplete = (setup: SessionSetup, countdown: Countdown) => setup.technique === "continuous" && countdown.remaining <= 0;

/** One second later: a continuous block stops at zero; a pomodoro turns focus into a break and a break into the next round. */
export function tick(setup: SessionSetup, countdown: Countdown): Countdown {
  if (isComplete(setup, countdown)) return countdown;
  const remaining = countdown.remaining - 1;
  if (remaining > 0 || setup.technique === "continuous") return { ...countdown, remaining: Math.max(0, remaining) };
  if (countdown.phase === "focus") return { ...countdown, phase: "break", remaining: setup.breakMinutes * 60 };
  return { phase: "focus", round: countdown.round + 1, remaining: setup.focusMinutes * 60 };
}
