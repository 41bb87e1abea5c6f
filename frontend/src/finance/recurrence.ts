// How an income or expense item steps from date to date, and what it amounts to per month.
import { t } from "../appearance/i18n";
import { addDayCount, addMonthsClamped, firstOfMonth, isDayKey, lastOfMonth, monthKey, todayKey } from "./dates";
import type { FinanceEntry, OccurrenceOverride } from "./financeDoc";

export interface FinanceEvent {
  id: string;
  merchant: string;
  amount: number;
  kind: "income" | "expense";
  cadence: string;
  source: "subscription" | "ledger";
  date: string;
  subscriptionId?: string;
  occurrenceDate?: string;
}

export interface Occurrence {
  date: string;
  event: FinanceEvent;
}

const isMagnitude = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value) && value >= 0;
export const entryKind = (entry: FinanceEntry) => (entry.kind === "income" ? "income" : "expense");
const interval = (entry: FinanceEntry) => Math.max(1, entry.interval ?? 1);

/** The n-th date of the series, always counted from its first date. */
export function stepDate(first: string, entry: FinanceEntry, n: number): string {
  switch (entry.cadence) {
    case "weekly":
      return addDayCount(first, 7 * n);
    case "yearly":
      return addMonthsClamped(first, 12 * n);
    case "custom": {
      const k = interval(entry);
      if (entry.intervalUnit === "day") return addDayCount(first, n * k);
      if (entry.intervalUnit === "week") return addDayCount(first, 7 * n * k);
      if (entry.intervalUnit === "year") return addMonthsClamped(first, 12 * n * k);
      return addMonthsClamped(first, n * k);
    }
    default:
      return addMonthsClamped(first, n);
  }
}

export function variableActual(entry: FinanceEntry, month: string): number | undefined {
  const actual = entry.currentMonthActual;
  return entry.variable && actual?.month === month && isMagnitude(actual.amount) ? actual.amount : undefined;
}

function eventOf(
  entry: FinanceEntry,
  seriesDate: string,
  date: string,
  override: OccurrenceOverride | undefined,
  month: string,
): FinanceEvent {
  const kind = entryKind(entry);
  const actual = entry.cadence !== "once" && seriesDate.startsWith(month) ? variableActual(entry, month) : undefined;
  const magnitude = isMagnitude(override?.amount) ? override.amount : (actual ?? entry.amount);
  const renamed = override?.merchant?.trim();
  return {
    id: `${entry.id}:${seriesDate}`,
    merchant: renamed ? renamed : entry.merchant,
    amount: kind === "income" ? magnitude : -magnitude,
    kind,
    cadence: entry.cadence,
    source: "subscription",
    date,
    subscriptionId: entry.id,
    occurrenceDate: seriesDate,
  };
}

/** The item's occurrences whose own dates lie in [from, to]; `month` is the month whose variable actual applies. */
export function occurrencesBetween(entry: FinanceEntry, from: string, to: string, month = monthKey(todayKey())): Occurrence[] {
  if (entry.paused) return [];
  const overrides = new Map((entry.occurrenceOverrides ?? []).map((override) => [override.occurrenceDate, override]));
  const found: Occurrence[] = [];
  const visit = (seriesDate: string) => {
    const override = overrides.get(seriesDate);
    if (override?.skipped) return;
    const date = override?.date && isDayKey(override.date) ? override.date : seriesDate;
    if (date >= from && date <= to) found.push({ date, event: eventOf(entry, seriesDate, date, override, month) });
  };
  if (entry.cadence === "once") {
    visit(entry.nextCharge);
    return found;
  }
  if (!isDayKey(entry.nextCharge)) return found;
  const stop = stepDate(to, entry, 1);
  const end = entry.recurrenceEnd;
  const maxCount = end?.kind === "after" ? Math.max(1, Math.floor(end.count)) : Infinity;
  for (let n = 0; n < maxCount; n++) {
    const seriesDate = stepDate(entry.nextCharge, entry, n);
    if (seriesDate > stop) break;
    if (end?.kind === "on" && seriesDate > end.date) break;
    visit(seriesDate);
  }
  return found;
}

/** The item's steady monthly figure, as a magnitude. */
export function monthlyEquivalent(entry: FinanceEntry): number {
  if (entry.paused || entry.cadence === "once") return 0;
  const amount = entry.amount;
  const k = interval(entry);
  switch (entry.cadence) {
    case "weekly":
      return amount * 4;
    case "yearly":
      return amount / 12;
    case "custom":
      if (entry.intervalUnit === "day") return (amount * 365.25) / 12 / k;
      if (entry.intervalUnit === "week") return (amount * 4) / k;
      if (entry.intervalUnit === "year") return amount / (12 * k);
      return amount / k;
    default:
      return amount;
  }
}

/** The item's amount in one particular month, as a magnitude. */
export function monthAmount(entry: FinanceEntry, month = monthKey(todayKey())): number {
  if (entry.paused) return 0;
  const touchesMonth = (entry.occurrenceOverrides ?? []).some(
    (override) => override.occurrenceDate?.startsWith(month) || override.date?.startsWith(month),
  );
  if (entry.cadence === "once" || touchesMonth) {
    const sum = occurrencesBetween(entry, firstOfMonth(month), lastOfMonth(month), month).reduce(
      (total, { event }) => total + event.amount,
      0,
    );
    return Math.abs(sum);
  }
  return variableActual(entry, month) ?? monthlyEquivalent(entry);
}

const UNIT_SINGLE = { day: "daily", week: "weekly", month: "monthly", year: "yearly" } as const;
const UNIT_EVERY = { day: "everyDays", week: "everyWeeks", month: "everyMonths", year: "everyYears" } as const;

export function cadenceLabel(entry: Pick<FinanceEntry, "cadence" | "interval" | "intervalUnit">): string {
  switch (entry.cadence) {
    case "once":
    case "weekly":
    case "monthly":
    case "yearly":
      return t(`finance:cadence.${entry.cadence}`);
    case "custom": {
      const unit = entry.intervalUnit ?? "month";
      const k = Math.max(1, entry.interval ?? 1);
      return k === 1 ? t(`finance:cadence.${UNIT_SINGLE[unit]}`) : t(`finance:cadence.${UNIT_EVERY[unit]}`, { count: k });
    }
    default:
      return t("finance:cadence.custom");
  }
}
