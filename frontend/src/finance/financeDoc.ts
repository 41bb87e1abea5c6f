// The finance document as every finance view reads it, and the reading of what is stored.
import { CATEGORY_ICONS, type CategoryIconId as CategoryIcon } from "../tasks/categories";
import { todayKey, isDayKey } from "./dates";

export type Cadence = "once" | "weekly" | "monthly" | "yearly" | "custom";
export type IntervalUnit = "day" | "week" | "month" | "year";
export type EntryKind = "income" | "expense";

export interface Account {
  id: string;
  name?: string;
  kind?: string;
  mask?: string;
  balance?: number;
  color?: string;
  weekDelta?: number[];
}

export interface Transaction {
  id: string;
  merchant: string;
  category: string;
  account: string;
  tags: string[];
  date: string;
  amount: number;
  kind: "income" | "expense" | "transfer";
  note?: string;
  recurringId?: string;
  warn?: boolean;
}

export interface ExpenseSplit {
  totalAmount: number;
  people: number;
  myShares: number;
}

export interface OccurrenceOverride {
  occurrenceDate: string;
  date?: string;
  amount?: number;
  merchant?: string;
  skipped?: boolean;
}

export type RecurrenceEnd = { kind: "on"; date: string } | { kind: "after"; count: number };

export interface FinanceEntry {
  id: string;
  merchant: string;
  amount: number;
  cadence: Cadence | string;
  nextCharge: string;
  category: string;
  paused?: boolean;
  kind?: EntryKind;
  split?: ExpenseSplit;
  variable?: boolean;
  currentMonthActual?: { month: string; amount: number };
  occurrenceOverrides?: OccurrenceOverride[];
  interval?: number;
  intervalUnit?: IntervalUnit;
  recurrenceEnd?: RecurrenceEnd;
  account?: string;
}

export type GoalColor = "sage" | "amber" | "sky" | "rose";

export interface SavingsGoal {
  id: string;
  name: string;
  target: number;
  current: number;
  monthlyContribution: number;
  targetDate: string;
  color: GoalColor;
}

// Finance categories choose from the same icons as task categories.
export { CATEGORY_ICONS, type CategoryIcon };

export interface Budget {
  name: string;
  budget: number;
  color?: string;
  icon: CategoryIcon;
}

export interface BalanceCheckpoint {
  id: string;
  date: string;
  amount: number;
  note?: string;
}

export interface FinanceSettings {
  balanceCheckpoints: BalanceCheckpoint[];
  startingBalance: number;
  startingBalanceDate: string;
  reservePercent: number;
  hiddenCategories: string[];
}

export interface WhatIfSnapshot {
  id: string;
  name: string;
  createdAt: string;
  updatedAt: string;
  subscriptions: FinanceEntry[];
  goals: SavingsGoal[];
  reservePercent: number;
}

export interface FinanceDoc {
  accounts: Account[];
  transactions: Transaction[];
  entries: FinanceEntry[];
  goals: SavingsGoal[];
  budgets: Budget[];
  settings: FinanceSettings;
  snapshots: WhatIfSnapshot[];
}

export type FinanceIdPrefix = "s" | "g" | "bcp" | "snap";

export function financeId(prefix: FinanceIdPrefix, now = Date.now()): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const random = Array.from({ length: 6 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `${prefix}-${now}-${random}`;
}

export function emptyFinance(now = Date.now()): FinanceDoc {
  return {
    accounts: [],
    transactions: [],
    entries: [],
    goals: [],
    budgets: [],
    settings: { balanceCheckpoints: [], startingBalance: 0, startingBalanceDate: todayKey(now), reservePercent: 25, hiddenCategories: [] },
    snapshots: [],
  };
}

const DEFAULT_ICON_BY_NAME: Record<string, CategoryIcon> = {
  groceries: "cart",
  "food delivery": "cart",
  coffee: "cart",
  home: "home",
  rent: "home",
  bills: "bolt",
  utilities: "bolt",
  health: "heart",
  income: "dollar",
  salary: "dollar",
  savings: "dollar",
  leisure: "star",
  entertainment: "star",
  subscriptions: "calendar",
  transport: "flag",
  travel: "flag",
  work: "briefcase",
  education: "book",
};

export const defaultCategoryIcon = (name: string): CategoryIcon => DEFAULT_ICON_BY_NAME[name.trim().toLowerCase()] ?? "tag";

type Raw = Record<string, unknown>;
const isRecord = (value: unknown): value is Raw => typeof value === "object" && value !== null && !Array.isArray(value);
const listOf = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const nonBlank = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";
const boundPercent = (value: unknown) => (isFiniteNumber(value) ? Math.min(100, Math.max(0, value)) : 25);
const INTERVAL_UNITS: readonly string[] = ["day", "week", "month", "year"];

export function normalizeEntry(raw: FinanceEntry): FinanceEntry {
  const entry: FinanceEntry = { ...raw };
  if (entry.cadence === "custom") {
    const held = Number(entry.interval);
    entry.interval = Math.max(1, Math.floor(Number.isFinite(held) && held !== 0 ? held : 1));
    entry.intervalUnit = INTERVAL_UNITS.includes(entry.intervalUnit as string) ? entry.intervalUnit : "month";
  } else {
    delete entry.interval;
    delete entry.intervalUnit;
  }
  const end = entry.recurrenceEnd as unknown;
  delete entry.recurrenceEnd;
  if (entry.cadence !== "once" && isRecord(end)) {
    if (end.kind === "on" && typeof end.date === "string" && /^\d{4}-\d{2}-\d{2}$/.test(end.date)) {
      entry.recurrenceEnd = { kind: "on", date: end.date };
    } else if (end.kind === "after" && isFiniteNumber(end.count) && Math.floor(end.count) >= 1) {
      entry.recurrenceEnd = { kind: "after", count: Math.floor(end.count) };
    }
  }
  return entry;
}

function billAsEntry(bill: Raw): Raw {
  const entry: Raw = {
    id: bill.id,
    merchant: bill.merchant,
    amount: bill.amount,
    cadence: "once",
    nextCharge: bill.dueDate,
    category: bill.category,
    kind: "expense",
  };
  if (nonBlank(bill.account)) entry.account = bill.account;
  return entry;
}

function normalizeEntries(raw: Raw): FinanceEntry[] {
  const seen = new Set<string>();
  const items = [...listOf(raw.entries), ...listOf(raw.subscriptions), ...listOf(raw.bills).filter(isRecord).map(billAsEntry)];
  const kept: FinanceEntry[] = [];
  for (const item of items) {
    if (!isRecord(item) || !nonBlank(item.id) || seen.has(item.id)) continue;
    seen.add(item.id);
    kept.push(normalizeEntry(item as unknown as FinanceEntry));
  }
  return kept;
}

const LEGACY_BILL_PAYMENT = /^led:bill:(.+)$/;

function normalizeTransaction(transaction: Transaction): Transaction {
  const legacy = typeof transaction.id === "string" ? LEGACY_BILL_PAYMENT.exec(transaction.id) : null;
  return legacy ? { ...transaction, id: `led:${legacy[1]}:${transaction.date}`, recurringId: legacy[1] } : transaction;
}

function normalizeBudget(raw: unknown): Budget | null {
  if (!isRecord(raw) || !nonBlank(raw.name)) return null;
  const icon =
    raw.icon === undefined
      ? defaultCategoryIcon(raw.name)
      : (CATEGORY_ICONS as readonly unknown[]).includes(raw.icon)
        ? (raw.icon as CategoryIcon)
        : "tag";
  const budget: Budget = { name: raw.name, budget: isFiniteNumber(raw.budget) ? raw.budget : 0, icon };
  if (typeof raw.color === "string") budget.color = raw.color;
  return budget;
}

function normalizeSettings(raw: unknown, now: number): FinanceSettings {
  const stored = isRecord(raw) ? raw : {};
  const today = todayKey(now);
  const startingBalance = isFiniteNumber(stored.startingBalance) ? stored.startingBalance : 0;
  const startingBalanceDate = isDayKey(stored.startingBalanceDate) ? stored.startingBalanceDate : today;
  const balanceCheckpoints = listOf(stored.balanceCheckpoints)
    .filter((point): point is Raw => isRecord(point) && isFiniteNumber(point.amount))
    .map((point) => {
      const checkpoint: BalanceCheckpoint = {
        id: nonBlank(point.id) ? point.id : financeId("bcp", now),
        date: isDayKey(point.date) ? point.date : today,
        amount: point.amount as number,
      };
      if (nonBlank(point.note)) checkpoint.note = point.note;
      return checkpoint;
    });
  if (balanceCheckpoints.length === 0 && startingBalance !== 0) {
    balanceCheckpoints.push({ id: financeId("bcp", now), date: startingBalanceDate, amount: startingBalance });
  }
  balanceCheckpoints.sort((a, b) => a.date.localeCompare(b.date));
  const hidden = listOf(stored.hiddenCategories)
    .filter((name): name is string => typeof name === "string")
    .map((name) => name.trim().toLowerCase())
    .filter((name) => name !== "");
  return {
    balanceCheckpoints,
    startingBalance,
    startingBalanceDate,
    reservePercent: boundPercent(stored.reservePercent),
    hiddenCategories: [...new Set(hidden)],
  };
}

function normalizeSnapshot(raw: unknown, now: number): WhatIfSnapshot | null {
  if (!isRecord(raw)) return null;
  const stamp = new Date(now).toISOString();
  return {
    id: nonBlank(raw.id) ? raw.id : financeId("snap", now),
    name: nonBlank(raw.name) ? raw.name : "Snapshot",
    createdAt: nonBlank(raw.createdAt) ? raw.createdAt : stamp,
    updatedAt: nonBlank(raw.updatedAt) ? raw.updatedAt : stamp,
    subscriptions: listOf(raw.subscriptions)
      .filter(isRecord)
      .map((entry) => normalizeEntry(entry as unknown as FinanceEntry)),
    goals: listOf(raw.goals) as SavingsGoal[],
    reservePercent: boundPercent(raw.reservePercent),
  };
}

/** The stored document, with legacy lists folded into entries, in the shape the views work on. */
export function normalizeFinance(raw: unknown, now = Date.now()): FinanceDoc {
  const stored = isRecord(raw) ? raw : {};
  return {
    accounts: listOf(stored.accounts) as Account[],
    transactions: (listOf(stored.transactions).filter(isRecord) as unknown as Transaction[]).map(normalizeTransaction),
    entries: normalizeEntries(stored),
    goals: listOf(stored.goals) as SavingsGoal[],
    budgets: listOf(stored.budgets)
      .map(normalizeBudget)
      .filter((budget): budget is Budget => budget !== null),
    settings: normalizeSettings(stored.settings, now),
    snapshots: listOf(stored.snapshots)
      .map((snapshot) => normalizeSnapshot(snapshot, now))
      .filter((snapshot): snapshot is WhatIfSnapshot => snapshot !== null),
  };
}
