// Where the money stands and where it is heading, worked out from the document and the time.
import { roundCents } from "../amounts/cents";
import { t } from "../appearance/i18n";
import { addDayCount, addMonthsClamped, daysBetween, daysInMonth, isDayKey, monthKey, shortDayLabel, todayKey } from "./dates";
import type { BalanceCheckpoint, FinanceDoc, FinanceEntry, FinanceSettings, SavingsGoal, Transaction } from "./financeDoc";
import { monthAmount, monthlyEquivalent, occurrencesBetween, type FinanceEvent } from "./recurrence";

export interface Anchor {
  amount: number;
  date: string;
  checkpointId?: string;
}

export interface ForecastPoint {
  date: string;
  label: string;
  balance: number;
  net: number;
  events: FinanceEvent[];
}

export interface TimelinePoint extends ForecastPoint {
  settled: boolean;
}

export interface Timeline {
  points: TimelinePoint[];
  todayIndex: number;
}

const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const sum = (values: readonly number[]) => values.reduce((total, value) => total + value, 0);
const active = (entries: readonly FinanceEntry[]) => entries.filter((entry) => !entry.paused);
const goalTotal = (goals: readonly SavingsGoal[]) => sum(goals.map((goal) => goal.monthlyContribution || 0));

export function anchorBalance(settings: FinanceSettings, now: Date | number = Date.now()): Anchor {
  const today = todayKey(now);
  const checkpoints = [...settings.balanceCheckpoints].sort((a, b) => a.date.localeCompare(b.date));
  if (checkpoints.length === 0) {
    return {
      amount: isFiniteNumber(settings.startingBalance) ? settings.startingBalance : 0,
      date: settings.startingBalanceDate || today,
    };
  }
  const past = checkpoints.filter((checkpoint) => checkpoint.date <= today);
  const picked = past.length > 0 ? past[past.length - 1] : checkpoints[0];
  return { amount: picked.amount, date: picked.date, checkpointId: picked.id };
}

export function monthlyModel(
  entries: readonly FinanceEntry[],
  goals: readonly SavingsGoal[],
  settings: FinanceSettings,
  now: Date | number = Date.now(),
) {
  const running = active(entries);
  const monthlyIncome = sum(running.filter((entry) => entry.kind === "income").map(monthlyEquivalent));
  const monthlyCommitted = sum(running.filter((entry) => entry.kind !== "income").map(monthlyEquivalent));
  const monthlyGoals = goalTotal(goals);
  const anchor = anchorBalance(settings, now);
  return {
    monthlyIncome,
    monthlyCommitted,
    monthlyGoals,
    leftover: monthlyIncome - monthlyCommitted - monthlyGoals,
    startingBalance: anchor.amount,
    startingBalanceDate: anchor.date,
  };
}

export function currentMonthModel(
  entries: readonly FinanceEntry[],
  goals: readonly SavingsGoal[],
  settings: FinanceSettings,
  now: Date | number = Date.now(),
) {
  const today = todayKey(now);
  const month = monthKey(today);
  const running = active(entries);
  const monthlyIncome = sum(running.filter((entry) => entry.kind === "income").map((entry) => monthAmount(entry, month)));
  const currentMonthExpenses = sum(running.filter((entry) => entry.kind !== "income").map((entry) => monthAmount(entry, month)));
  const monthlyGoals = goalTotal(goals);
  const leftover = monthlyIncome - currentMonthExpenses - monthlyGoals;
  const reservePercent = isFiniteNumber(settings.reservePercent) ? Math.min(100, Math.max(0, settings.reservePercent)) : 25;
  const reserve = leftover > 0 ? roundCents((leftover * reservePercent) / 100) : 0;
  const usableLeftover = leftover - reserve;
  const monthDays = daysInMonth(Number(today.slice(0, 4)), Number(today.slice(5, 7)));
  const daysElapsed = Math.min(monthDays, Math.max(1, Number(today.slice(8, 10))));
  const daysRemaining = Math.max(1, monthDays - daysElapsed + 1);
  return {
    monthlyIncome,
    currentMonthExpenses,
    monthlyGoals,
    leftover,
    reserve,
    usableLeftover,
    dailySpendLimit: Math.max(0, usableLeftover) / monthDays,
    daysInMonth: monthDays,
    daysElapsed,
    daysRemaining,
    dailySpendRemaining: Math.max(0, usableLeftover) / daysRemaining,
    monthProgress: daysElapsed / monthDays,
    reservePercent,
  };
}

function groupByDate(events: Iterable<FinanceEvent>): Map<string, FinanceEvent[]> {
  const byDate = new Map<string, FinanceEvent[]>();
  for (const event of events) {
    const day = byDate.get(event.date);
    if (day) day.push(event);
    else byDate.set(event.date, [event]);
  }
  return byDate;
}

const netOf = (events: readonly FinanceEvent[] | undefined) => sum((events ?? []).map((event) => event.amount));

function occurrenceEvents(entries: readonly FinanceEntry[], from: string, to: string, month: string): FinanceEvent[] {
  return entries.flatMap((entry) => occurrencesBetween(entry, from, to, month).map((occurrence) => occurrence.event));
}

export function forecastBalances(
  startAmount: number,
  startDate: string,
  entries: readonly FinanceEntry[],
  months = 6,
  now: Date | number = Date.now(),
): ForecastPoint[] {
  const today = todayKey(now);
  const anchorDate = isDayKey(startDate) && startDate <= today ? startDate : today;
  const end = addMonthsClamped(today, months);
  const byDate = groupByDate(occurrenceEvents(entries, anchorDate, end, monthKey(today)));
  let balance = startAmount;
  for (let day = anchorDate; day < today; day = addDayCount(day, 1)) balance += netOf(byDate.get(day));
  const points: ForecastPoint[] = [];
  for (let day = today; day <= end; day = addDayCount(day, 1)) {
    const events = byDate.get(day) ?? [];
    balance += netOf(events);
    points.push({ date: day, label: shortDayLabel(day), balance, net: netOf(events), events });
  }
  return points;
}

function ledgerEvent(transaction: Transaction): FinanceEvent {
  const magnitude = Math.abs(transaction.amount);
  const income = transaction.kind === "income";
  return {
    id: transaction.id,
    merchant: transaction.merchant,
    amount: income ? magnitude : -magnitude,
    kind: income ? "income" : "expense",
    cadence: "once",
    source: "ledger",
    date: transaction.date,
    subscriptionId: transaction.recurringId,
  };
}

function timelineReadings(settings: FinanceSettings, today: string): { date: string; amount: number }[] {
  const stored = settings.balanceCheckpoints.filter((checkpoint) => isFiniteNumber(checkpoint.amount));
  const readings =
    settings.balanceCheckpoints.length > 0
      ? stored
      : [{ date: settings.startingBalanceDate || today, amount: isFiniteNumber(settings.startingBalance) ? settings.startingBalance : 0 }];
  const sorted = [...readings].sort((a, b) => a.date.localeCompare(b.date));
  const kept = sorted.filter((reading) => reading.date <= today);
  if (kept.length > 0) return kept;
  return [{ date: today, amount: sorted.length > 0 ? sorted[0].amount : 0 }];
}

export function balanceTimeline(
  doc: Pick<FinanceDoc, "transactions" | "entries" | "settings">,
  { pastDays = 90, futureMonths = 6 }: { pastDays?: number; futureMonths?: number } = {},
  now: Date | number = Date.now(),
): Timeline {
  const today = todayKey(now);
  const start = addDayCount(today, -Math.max(0, Math.floor(pastDays)));
  const end = addMonthsClamped(today, futureMonths);
  const past = groupByDate(doc.transactions.filter((t) => t.date < today && t.kind !== "transfer").map(ledgerEvent));
  const future = groupByDate(occurrenceEvents(doc.entries, today, end, monthKey(today)));
  const readings = timelineReadings(doc.settings, today);
  const readingOn = new Map(readings.map((reading) => [reading.date, reading.amount]));

  const before = readings.filter((reading) => reading.date <= start);
  let balance: number;
  if (before.length > 0) {
    const from = before[before.length - 1];
    balance = from.amount;
    for (let day = from.date; day < start; day = addDayCount(day, 1)) balance += netOf(past.get(day));
  } else {
    balance = readings[0].amount;
    for (let day = start; day < readings[0].date; day = addDayCount(day, 1)) balance -= netOf(past.get(day));
  }

  const points: TimelinePoint[] = [];
  for (let day = start; day <= end; day = addDayCount(day, 1)) {
    const reading = readingOn.get(day);
    if (reading !== undefined) balance = reading;
    const events = (day < today ? past : future).get(day) ?? [];
    balance += netOf(events);
    points.push({ date: day, label: shortDayLabel(day), balance, net: netOf(events), events, settled: day < today });
  }
  return { points, todayIndex: daysBetween(start, today) };
}

function ledgerWindow(now: Date | number, days: number) {
  const today = todayKey(now);
  return { from: addDayCount(today, -Math.max(1, Math.floor(days))), to: addDayCount(today, -1), month: monthKey(today) };
}

function ledgerTransactionsOf(entry: FinanceEntry, window: ReturnType<typeof ledgerWindow>): Transaction[] {
  return occurrencesBetween(entry, window.from, window.to, window.month).map(({ date, event }) => ({
    id: `led:${event.id}`,
    merchant: event.merchant,
    category: entry.category,
    account: "",
    tags: [],
    date,
    amount: Math.abs(event.amount),
    kind: event.kind,
    recurringId: entry.id,
  }));
}

/** The ledger transactions the past occurrences of the items still lack. */
export function ledgerBackfill(
  doc: Pick<FinanceDoc, "transactions" | "entries">,
  now: Date | number = Date.now(),
  days = 92,
): Transaction[] {
  const window = ledgerWindow(now, days);
  const known = new Set(doc.transactions.map((transaction) => transaction.id));
  return doc.entries
    .flatMap((entry) => ledgerTransactionsOf(entry, window))
    .filter((transaction) => !known.has(transaction.id))
    .sort((a, b) => a.date.localeCompare(b.date) || a.id.localeCompare(b.id));
}

/** Ledger transactions inside the window that their item no longer produces. */
export function staleLedgerIds(doc: Pick<FinanceDoc, "transactions" | "entries">, now: Date | number = Date.now(), days = 92): string[] {
  const window = ledgerWindow(now, days);
  const byId = new Map(doc.entries.map((entry) => [entry.id, entry]));
  const produced = new Map<string, Set<string>>();
  const producedBy = (entry: FinanceEntry) => {
    let ids = produced.get(entry.id);
    if (!ids) {
      ids = new Set(ledgerTransactionsOf(entry, window).map((transaction) => transaction.id));
      produced.set(entry.id, ids);
    }
    return ids;
  };
  return doc.transactions
    .filter((transaction) => {
      if (!transaction.id.startsWith("led:") || !transaction.recurringId) return false;
      const entry = byId.get(transaction.recurringId);
      if (entry?.paused) return false;
      const tail = transaction.id.slice(transaction.id.lastIndexOf(":") + 1);
      const date = isDayKey(tail) ? tail : transaction.date;
      if (date < window.from || date > window.to) return false;
      return !entry || !producedBy(entry).has(transaction.id);
    })
    .map((transaction) => transaction.id);
}

/** The document with its ledger brought up to date, or null when it already is. */
export function withLedgerUpToDate(doc: FinanceDoc, now: Date | number = Date.now()): FinanceDoc | null {
  const added = ledgerBackfill(doc, now);
  const stale = new Set(staleLedgerIds(doc, now));
  if (added.length === 0 && stale.size === 0) return null;
  // New ones go first, as a single saved transaction would.
  const kept = doc.transactions.filter((transaction) => !stale.has(transaction.id));
  return { ...doc, transactions: [...[...added].reverse(), ...kept] };
}

export interface CategorySpend {
  name: string;
  amount: number;
  pctOfIncome: number;
  pctOfSpend: number;
}

export function spendByCategory(entries: readonly FinanceEntry[], monthlyIncome: number, month = monthKey(todayKey())): CategorySpend[] {
  const totals = new Map<string, number>();
  for (const entry of active(entries)) {
    if (entry.kind === "income") continue;
    const amount = monthAmount(entry, month);
    if (amount <= 0) continue;
    const name = entry.category || t("finance:io.uncategorized");
    totals.set(name, (totals.get(name) ?? 0) + amount);
  }
  const total = sum([...totals.values()]);
  return [...totals]
    .map(([name, amount]) => ({
      name,
      amount,
      pctOfIncome: monthlyIncome > 0 ? (amount / monthlyIncome) * 100 : 0,
      pctOfSpend: total > 0 ? (amount / total) * 100 : 0,
    }))
    .sort((a, b) => b.amount - a.amount);
}

export function uniqueCategoryNames(names: readonly string[]): string[] {
  const seen = new Set<string>();
  const kept: string[] = [];
  for (const raw of names) {
    const name = raw.trim();
    if (!name || seen.has(name.toLowerCase())) continue;
    seen.add(name.toLowerCase());
    kept.push(name);
  }
  return kept.sort((a, b) => a.localeCompare(b));
}

/** The readings with `amount` (rounded to cents) as the one of `date`, replacing any other of that date, by date. */
export function withReading(readings: readonly BalanceCheckpoint[], date: string, amount: number, id: string): BalanceCheckpoint[] {
  return [...readings.filter((reading) => reading.date !== date), { id, date, amount: roundCents(amount) }].sort((a, b) =>
    a.date.localeCompare(b.date),
  );
}
