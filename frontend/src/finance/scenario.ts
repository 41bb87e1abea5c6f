// A what-if draft against the actual document: its outcome over six months and what it changes.
import { roundCents } from "../amounts/cents";
import { t } from "../appearance/i18n";
import { anchorBalance, currentMonthModel, forecastBalances, monthlyModel } from "./balances";
import { addDayCount, todayKey } from "./dates";
import { entryKind, monthlyEquivalent } from "./recurrence";
import type { FinanceDoc, FinanceEntry, OccurrenceOverride, SavingsGoal, Transaction, WhatIfSnapshot } from "./financeDoc";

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

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** One changed occurrence of an item: skipped, changed (moved, re-priced, renamed) or given back its series form. */
export type OccurrenceChange =
  | { kind: "skip"; merchant: string; date: string }
  | { kind: "restore"; merchant: string; date: string }
  | { kind: "change"; merchant: string; date: string; moveTo?: string; amount?: number; name?: string };

function overrideChanges(
  merchant: string,
  before: readonly OccurrenceOverride[],
  after: readonly OccurrenceOverride[],
): OccurrenceChange[] {
  const old = new Map(before.map((override) => [override.occurrenceDate, override]));
  const kept = new Set(after.map((override) => override.occurrenceDate));
  const changes: OccurrenceChange[] = [];
  for (const override of after) {
    if (same(old.get(override.occurrenceDate), override)) continue;
    const date = override.occurrenceDate;
    if (override.skipped) {
      changes.push({ kind: "skip", merchant, date });
      continue;
    }
    const change: OccurrenceChange = { kind: "change", merchant, date };
    if (override.date && override.date !== date) change.moveTo = override.date;
    if (typeof override.amount === "number" && Number.isFinite(override.amount) && override.amount >= 0) change.amount = override.amount;
    if (override.merchant?.trim()) change.name = override.merchant.trim();
    changes.push(change);
  }
  for (const override of before) {
    if (!kept.has(override.occurrenceDate)) changes.push({ kind: "restore", merchant, date: override.occurrenceDate });
  }
  return changes;
}

export interface ScenarioChanges {
  added: FinanceEntry[];
  edited: FinanceEntry[];
  paused: FinanceEntry[];
  removed: FinanceEntry[];
  goals: { added: SavingsGoal[]; edited: SavingsGoal[]; removed: SavingsGoal[] };
  occurrences: OccurrenceChange[];
  transactions: { added: Transaction[]; edited: Transaction[]; removed: Transaction[] };
  settings: { key: "startingBalance" | "reserveRule"; from: number; to: number }[];
  total: number;
}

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
  const occurrences: OccurrenceChange[] = [];
  for (const entry of draft.entries) {
    const old = before.get(entry.id);
    if (!old) added.push(entry);
    else if (!old.paused && entry.paused) paused.push(entry);
    else if (!same(withoutOverrides(old), withoutOverrides(entry))) edited.push(entry);
    if (old) occurrences.push(...overrideChanges(entry.merchant, old.occurrenceOverrides ?? [], entry.occurrenceOverrides ?? []));
  }
  const removed = actual.entries.filter((entry) => !kept.has(entry.id));
  const goals = diffById(actual.goals, draft.goals);
  const transactions = diffById(actual.transactions, draft.transactions);
  const settings: ScenarioChanges["settings"] = [];
  const [fromAnchor, toAnchor] = [anchorBalance(actual.settings, now).amount, anchorBalance(draft.settings, now).amount];
  if (fromAnchor !== toAnchor) settings.push({ key: "startingBalance", from: fromAnchor, to: toAnchor });
  if (actual.settings.reservePercent !== draft.settings.reservePercent) {
    settings.push({ key: "reserveRule", from: actual.settings.reservePercent, to: draft.settings.reservePercent });
  }
  const total =
    added.length +
    edited.length +
    paused.length +
    removed.length +
    occurrences.length +
    goals.added.length +
    goals.edited.length +
    goals.removed.length +
    transactions.added.length +
    transactions.edited.length +
    transactions.removed.length +
    settings.length;
  return { added, edited, paused, removed, occurrences, goals, transactions, settings, total };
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
  const monthlyContribution = roundCents(Math.max(0, goal.target - goal.current) / months);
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
  grade: "strong" | "healthy" | "tight" | "atRisk";
  letter: "A" | "B" | "C" | "D";
  label: string;
  text: string;
}

export function savingsRate(income: number, committed: number): number {
  return income > 0 ? Math.round(((income - committed) / income) * 100) : 0;
}

const GRADES = [
  { floor: 35, grade: "strong", letter: "A" },
  { floor: 20, grade: "healthy", letter: "B" },
  { floor: 8, grade: "tight", letter: "C" },
  { floor: -Infinity, grade: "atRisk", letter: "D" },
] as const;

export function healthGrade(rate: number): HealthGrade {
  const { grade, letter } = GRADES.find((step) => rate >= step.floor)!;
  return { grade, letter, label: t(`finance:health.grades.${grade}`), text: t(`finance:health.texts.${grade}`) };
}

/** The two cheapest active recurring expenses, cheapest first, by their monthly figure. */
export function cheapestRecurring(entries: readonly FinanceEntry[]): FinanceEntry[] {
  return entries
    .filter((entry) => entryKind(entry) === "expense" && !entry.paused && entry.cadence !== "once")
    .sort((a, b) => monthlyEquivalent(a) - monthlyEquivalent(b))
    .slice(0, 2);
}

export type ItemFilter = "all" | "income" | "expense" | "paused";

export interface ItemGroup {
  key: string;
  category: string;
  items: FinanceEntry[];
  subtotal: number;
}

const GROUP_ORDER = ["INCOME", "HOME", "BILLS", "SUBSCRIPTIONS", "TRANSPORT", "HEALTH", "GROCERIES", "OTHER"];

/** The draft's items that pass the filter and search, grouped as the side panel lists them. */
export function itemGroups(entries: readonly FinanceEntry[], filter: ItemFilter, search: string): ItemGroup[] {
  const needle = search.trim().toLowerCase();
  const shown = entries.filter(
    (entry) =>
      (filter === "all" || (filter === "paused" ? Boolean(entry.paused) : entryKind(entry) === filter)) &&
      entry.merchant.toLowerCase().includes(needle),
  );
  const groups = new Map<string, ItemGroup>();
  for (const entry of shown) {
    const income = entryKind(entry) === "income";
    const key = income ? "INCOME" : entry.category.trim().toUpperCase() || "OTHER";
    const group = groups.get(key) ?? { key, category: income ? "income" : entry.category.trim() || "Other", items: [], subtotal: 0 };
    group.items.push(entry);
    group.subtotal += income ? entry.amount : -entry.amount;
    groups.set(key, group);
  }
  const rank = (key: string) => (GROUP_ORDER.includes(key) ? GROUP_ORDER.indexOf(key) : GROUP_ORDER.length);
  return [...groups.values()]
    .sort((a, b) => rank(a.key) - rank(b.key))
    .map((group) => ({ ...group, items: group.items.sort((a, b) => b.amount - a.amount) }));
}

/**
 * The draft after the item form saved `entry`: a one-off dated before today is logged as a
 * transaction (taking the edited item's place), anything else is an item (taking the edited
 * transaction's place).
 */
export function draftAfterItemSave(
  draft: FinanceDoc,
  entry: FinanceEntry,
  editedTransaction: Transaction | null,
  now: Date | number = Date.now(),
): FinanceDoc {
  const withoutTransaction = (list: Transaction[]) => (editedTransaction ? list.filter((t) => t.id !== editedTransaction.id) : list);
  if (entry.cadence === "once" && entry.nextCharge < todayKey(now)) {
    const transaction: Transaction = {
      id: entry.id,
      merchant: entry.merchant,
      category: entry.category,
      account: editedTransaction?.account ?? "",
      tags: editedTransaction?.tags ?? [],
      date: entry.nextCharge,
      amount: Math.abs(entry.amount),
      kind: entryKind(entry),
    };
    if (editedTransaction?.note) transaction.note = editedTransaction.note;
    return {
      ...draft,
      entries: draft.entries.filter((e) => e.id !== entry.id),
      transactions: [transaction, ...withoutTransaction(draft.transactions).filter((t) => t.id !== entry.id)],
    };
  }
  const entries = draft.entries.some((e) => e.id === entry.id)
    ? draft.entries.map((e) => (e.id === entry.id ? entry : e))
    : [...draft.entries, entry];
  return { ...draft, entries, transactions: withoutTransaction(draft.transactions) };
}

/** A transaction as the item form opens it: a one-off on its date. */
export function transactionAsItem(transaction: Transaction): FinanceEntry {
  return {
    id: transaction.id,
    merchant: transaction.merchant,
    amount: Math.abs(transaction.amount),
    cadence: "once",
    nextCharge: transaction.date,
    category: transaction.category,
    kind: transaction.kind === "income" ? "income" : "expense",
  };
}
