// A what-if draft against the actual document: its outcome over six months and what it changes.
import { anchorBalance, currentMonthModel, forecastBalances, monthlyModel } from "./balances";
import { addDayCount, todayKey } from "./dates";
import type { FinanceDoc, FinanceEntry, SavingsGoal, WhatIfSnapshot } from "./financeDoc";

export function outcomeOf(doc: FinanceDoc, now: Date | number = Date.now()) {
  const anchor = anchorBalance(doc.settings, now);
  const forecast = forecastBalances(anchor.amount, anchor.date, doc.entries, 6, now);
  const endBalance = forecast.length > 0 ? forecast[forecast.length - 1].balance : anchor.amount;
  const lowest = forecast.reduce<(typeof forecast)[number] | null>(
    (low, point) => (!low || point.balance < low.balance ? point : low),
    null,
  );
  const lowestBalance =
    lowest && lowest.balance < anchor.amount
      ? { date: lowest.date, balance: lowest.balance }
      : { date: forecast[0]?.date ?? "", balance: anchor.amount };
  return {
    model: monthlyModel(doc.entries, doc.goals, doc.settings, now),
    currentMonth: currentMonthModel(doc.entries, doc.goals, doc.settings, now),
    endBalance,
    lowestBalance,
  };
}

export type Outcome = ReturnType<typeof outcomeOf>;

export interface ScenarioChanges {
  added: FinanceEntry[];
  edited: FinanceEntry[];
  paused: FinanceEntry[];
  removed: FinanceEntry[];
  goals: { added: SavingsGoal[]; edited: SavingsGoal[]; removed: SavingsGoal[] };
  transactions: { added: number; edited: number; removed: number };
  settings: { label: string; from: number; to: number }[];
  total: number;
}

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
const withoutOverrides = ({ occurrenceOverrides: _, ...rest }: FinanceEntry) => rest;

function diffById<T extends { id: string }>(actual: readonly T[], draft: readonly T[]) {
  const before = new Map(actual.map((item) => [item.id, item]));
  const after = new Set(draft.map((item) => item.id));
  return {
    added: draft.filter((item) => !before.has(item.id)),
    edited: draft.filter((item) => before.has(item.id) && !same(before.get(item.id), item)),
    removed: actual.filter((item) => !after.has(item.id)),
  };
}

export function scenarioChanges(actual: FinanceDoc, draft: FinanceDoc, now: Date | number = Date.now()): ScenarioChanges {
  const before = new Map(actual.entries.map((entry) => [entry.id, entry]));
  const kept = new Set(draft.entries.map((entry) => entry.id));
  const added: FinanceEntry[] = [];
  const edited: FinanceEntry[] = [];
  const paused: FinanceEntry[] = [];
  let overrideChanges = 0;
  for (const entry of draft.entries) {
    const old = before.get(entry.id);
    if (!old) added.push(entry);
    else if (!old.paused && entry.paused) paused.push(entry);
    else if (!same(withoutOverrides(old), withoutOverrides(entry))) edited.push(entry);
    if (old && !same(old.occurrenceOverrides ?? [], entry.occurrenceOverrides ?? [])) overrideChanges += 1;
  }
  const removed = actual.entries.filter((entry) => !kept.has(entry.id));
  const goals = diffById(actual.goals, draft.goals);
  const transactions = diffById(actual.transactions, draft.transactions);
  const settings: ScenarioChanges["settings"] = [];
  const [fromAnchor, toAnchor] = [anchorBalance(actual.settings, now).amount, anchorBalance(draft.settings, now).amount];
  if (fromAnchor !== toAnchor) settings.push({ label: "Starting balance", from: fromAnchor, to: toAnchor });
  if (actual.settings.reservePercent !== draft.settings.reservePercent) {
    settings.push({ label: "Reserve rule", from: actual.settings.reservePercent, to: draft.settings.reservePercent });
  }
  const counts = {
    added: transactions.added.length,
    edited: transactions.edited.length,
    removed: transactions.removed.length,
  };
  const total =
    added.length +
    edited.length +
    paused.length +
    removed.length +
    overrideChanges +
    goals.added.length +
    goals.edited.length +
    goals.removed.length +
    counts.added +
    counts.edited +
    counts.removed +
    settings.length;
  return { added, edited, paused, removed, goals, transactions: counts, settings, total };
}

/** A private copy of the document that the draft edits freely. */
export const copyDocument = ({ accounts, transactions, entries, goals, budgets, settings, snapshots }: FinanceDoc): FinanceDoc =>
  structuredClone({ accounts, transactions, entries, goals, budgets, settings, snapshots });

export function snapshotScenario(actual: FinanceDoc, snapshot: WhatIfSnapshot): FinanceDoc {
  return copyDocument({
    ...actual,
    entries: snapshot.subscriptions,
    goals: snapshot.goals,
    settings: { ...actual.settings, reservePercent: snapshot.reservePercent },
  });
}

/** The goal after its flag was dragged to `offset` days from today. */
export function goalMovedTo(goal: SavingsGoal, offset: number, now: Date | number = Date.now()): SavingsGoal {
  const days = Math.max(15, Math.round(offset / 15) * 15);
  const months = Math.max(0.5, days / 30);
  const monthlyContribution = Math.round((Math.max(0, goal.target - goal.current) / months) * 100) / 100;
  return { ...goal, targetDate: addDayCount(todayKey(now), days), monthlyContribution };
}

export const bumpReserve = (percent: number, step: number) => Math.min(100, Math.max(0, Math.round(percent + step)));

/**
 * The draft once the actual document changed under it (a reload, another view's edit): a fresh
 * copy, unless the user has changes of their own in it, which a background reload must not drop.
 */
export function draftAfterDocumentChange(
  previous: FinanceDoc,
  next: FinanceDoc,
  draft: FinanceDoc,
  now: Date | number = Date.now(),
): FinanceDoc {
  return scenarioChanges(previous, draft, now).total > 0 ? draft : copyDocument(next);
}

export interface HealthGrade {
  label: "Strong" | "Healthy" | "Tight" | "At risk";
  letter: "A" | "B" | "C" | "D";
  text: string;
}

export function savingsRate(income: number, committed: number): number {
  return income > 0 ? Math.round(((income - committed) / income) * 100) : 0;
}

export function healthGrade(rate: number): HealthGrade {
  if (rate >= 35) return { label: "Strong", letter: "A", text: "You keep a big share of what comes in — this plan builds a buffer fast." };
  if (rate >= 20) return { label: "Healthy", letter: "B", text: "A comfortable margin. Small tweaks could push it into strong territory." };
  if (rate >= 8) return { label: "Tight", letter: "C", text: "It works, but there is little room for surprises. Watch the thin months." };
  return { label: "At risk", letter: "D", text: "Expenses eat almost everything you earn — one bad month tips this negative." };
}
