// The finance document of this window, shared by every view that shows money.
import { useEffect, useMemo } from "react";
import { CHANNELS, createChangeChannel } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import type { JsonRecord } from "../bridge/commandTable";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { createModuleStore, useModuleStore } from "../storage/moduleStore";
import { withLedgerUpToDate } from "./balances";
import {
  emptyFinance,
  normalizeFinance,
  type Account,
  type Budget,
  type FinanceDoc,
  type FinanceEntry,
  type FinanceSettings,
  type SavingsGoal,
  type Transaction,
  type WhatIfSnapshot,
} from "./financeDoc";

interface FinanceState {
  doc: FinanceDoc;
  loaded: boolean;
}

const store = createModuleStore<FinanceState>({ doc: emptyFinance(), loaded: false });
const channel = createChangeChannel<{ data: FinanceDoc }>(CHANNELS.finance);

/**
 * Writes go out one after another, each once the one before has been answered,
 * so an older whole-document replace can never land after a newer edit.
 */
let writes: Promise<void> = Promise.resolve();
let writesPending = 0;
let writeGeneration = 0;

function send(label: string, write: () => Promise<unknown>): void {
  writesPending += 1;
  writeGeneration += 1;
  writes = writes
    .then(write)
    .then(
      () => undefined,
      (error) => console.warn(`[zintra] ${label} failed:`, error),
    )
    .finally(() => {
      writesPending -= 1;
    });
}

/** Resolves once every write made so far has been answered. */
export const financeWritesSettled = () => writes;

let loading: Promise<void> | null = null;

/** Reads the stored document; a read overtaken by this window's own edits is read again after them. */
export function reloadFinance(): Promise<void> {
  if (loading) return loading;
  const started = writeGeneration;
  loading = (async () => {
    try {
      await writes;
      const raw = await invoke("finance_load");
      if (writesPending > 0 || writeGeneration !== started) {
        loading = null;
        return reloadFinance();
      }
      storedParts = isRecord(raw) ? { ...raw } : {};
      store.set({ doc: normalizeFinance(raw), loaded: true });
    } catch (error) {
      console.warn("[zintra] load finance failed:", error);
      store.set((current) => ({ ...current, loaded: true }));
    } finally {
      loading = null;
    }
  })();
  return loading;
}

function commit(doc: FinanceDoc): void {
  store.set({ doc, loaded: true });
  channel.emit({ data: doc });
}

const current = () => store.get().doc;

const asJson = (value: object) => value as unknown as JsonRecord;

/**
 * The parts of the document as the page last read them from the store, updated with each part it writes.
 * A write sends only the parts it changed, each with this copy as its base, so that the native side applies
 * just this page's change and never takes back what another window or device changed meanwhile.
 */
let storedParts: Record<string, unknown> = {};

const PARTS = ["accounts", "transactions", "entries", "goals", "budgets", "settings", "snapshots"] as const;
/** The older lists the page folds into `entries`: writing entries moves them there. */
const FOLDED_INTO_ENTRIES = ["subscriptions", "bills"] as const;

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

function storedPart(name: string, fallback: unknown): unknown {
  if (Object.keys(storedParts).length === 0) return fallback;
  return storedParts[name] ?? (name === "settings" ? {} : []);
}

function changedParts(before: FinanceDoc, after: FinanceDoc): { data: JsonRecord; base: JsonRecord } | null {
  const data: Record<string, unknown> = {};
  const base: Record<string, unknown> = {};
  for (const part of PARTS) {
    if (JSON.stringify(before[part]) === JSON.stringify(after[part])) continue;
    data[part] = after[part];
    base[part] = storedPart(part, before[part]);
    if (part !== "entries") continue;
    for (const folded of FOLDED_INTO_ENTRIES) {
      data[folded] = [];
      base[folded] = storedPart(folded, []);
    }
  }
  if (Object.keys(data).length === 0) return null;
  storedParts = { ...storedParts, ...data };
  return { data: asJson(data), base: asJson(base) };
}

function replaceParts(doc: FinanceDoc, label: string): void {
  const before = current();
  const normalized = normalizeFinance(doc);
  commit(normalized);
  const change = changedParts(before, normalized);
  if (change) send(label, () => invoke("finance_replace", change));
}

function upsertBy<T>(list: readonly T[], record: T, same: (a: T) => boolean, atStart = false): T[] {
  if (list.some(same)) return list.map((item) => (same(item) ? record : item));
  return atStart ? [record, ...list] : [...list, record];
}

/** The record as `base` beside it: the page's copy before this change, so that only the fields it changed apply. */
const withBase = <K extends string, T extends object>(name: K, record: T, before: T | undefined) =>
  ({ [name]: asJson(record), ...(before ? { base: asJson(before) } : {}) }) as Record<K, JsonRecord> & { base?: JsonRecord };

/** The window's document now, outside React. */
export const readFinance = () => store.get();

export const financeOps = {
  upsertAccount(account: Account) {
    const before = current().accounts.find((a) => a.id === account.id);
    commit({ ...current(), accounts: upsertBy(current().accounts, account, (a) => a.id === account.id) });
    send("save account", () => invoke("finance_account_save", withBase("account", account, before)));
  },
  removeAccount(id: string) {
    commit({ ...current(), accounts: current().accounts.filter((a) => a.id !== id) });
    send("delete account", () => invoke("finance_account_delete", { id }));
  },
  upsertTransaction(transaction: Transaction) {
    const before = current().transactions.find((t) => t.id === transaction.id);
    commit({ ...current(), transactions: upsertBy(current().transactions, transaction, (t) => t.id === transaction.id, true) });
    send("save transaction", () => invoke("finance_transaction_save", withBase("transaction", transaction, before)));
  },
  removeTransaction(id: string) {
    commit({ ...current(), transactions: current().transactions.filter((t) => t.id !== id) });
    send("delete transaction", () => invoke("finance_transaction_delete", { id }));
  },
  upsertSubscription(entry: FinanceEntry) {
    replaceParts({ ...current(), entries: upsertBy(current().entries, entry, (e) => e.id === entry.id) }, "save subscription");
  },
  removeSubscription(id: string) {
    replaceParts({ ...current(), entries: current().entries.filter((e) => e.id !== id) }, "delete subscription");
  },
  upsertGoal(goal: SavingsGoal) {
    const before = current().goals.find((g) => g.id === goal.id);
    commit({ ...current(), goals: upsertBy(current().goals, goal, (g) => g.id === goal.id) });
    send("save goal", () => invoke("finance_goal_save", withBase("goal", goal, before)));
  },
  removeGoal(id: string) {
    commit({ ...current(), goals: current().goals.filter((g) => g.id !== id) });
    send("delete goal", () => invoke("finance_goal_delete", { id }));
  },
  upsertBudget(budget: Budget) {
    const before = current().budgets.find((b) => b.name === budget.name);
    commit({ ...current(), budgets: upsertBy(current().budgets, budget, (b) => b.name === budget.name) });
    send("save budget", () => invoke("finance_budget_save", withBase("budget", budget, before)));
  },
  removeBudget(name: string) {
    commit({ ...current(), budgets: current().budgets.filter((b) => b.name !== name) });
    send("delete budget", () => invoke("finance_budget_delete", { name }));
  },
  upsertSnapshot(snapshot: WhatIfSnapshot) {
    const before = current().snapshots.find((s) => s.id === snapshot.id);
    commit({ ...current(), snapshots: upsertBy(current().snapshots, snapshot, (s) => s.id === snapshot.id) });
    send("save snapshot", () => invoke("finance_snapshot_save", withBase("snapshot", snapshot, before)));
  },
  removeSnapshot(id: string) {
    commit({ ...current(), snapshots: current().snapshots.filter((s) => s.id !== id) });
    send("delete snapshot", () => invoke("finance_snapshot_delete", { id }));
  },
  updateSettings(patch: Partial<FinanceSettings>) {
    replaceParts({ ...current(), settings: { ...current().settings, ...patch } }, "save finance settings");
  },
  replaceAll(doc: FinanceDoc) {
    replaceParts(doc, "replace finance");
  },
  /** Writes every missing past occurrence and drops stale ones in one document write. */
  keepLedger(now: Date | number = Date.now()) {
    const updated = withLedgerUpToDate(current(), now);
    if (updated) replaceParts(updated, "update ledger");
  },
};

let watchers = 0;
let stopWatching: (() => void) | null = null;

/**
 * The document as this window knows it, or null when it could not be read: while views
 * watch it, it follows every change announced and needs no load of its own; else it is
 * loaded now.
 */
export function currentFinance(): Promise<FinanceDoc | null> {
  const now = currentFinanceNow();
  if (now) return Promise.resolve(now);
  return reloadFinance().then(() => (store.get().loaded ? store.get().doc : null));
}

/** The document at once while views watch it and no load or write is under way; else null. */
export function currentFinanceNow(): FinanceDoc | null {
  const settled = watchers > 0 && loading === null && writesPending === 0;
  return settled && store.get().loaded ? store.get().doc : null;
}

/** Keeps the window's document following every change until the function it returns is called. */
export function watchFinance(): () => void {
  watchers += 1;
  if (watchers === 1) {
    const onVisible = () => {
      if (document.visibilityState === "visible") void reloadFinance();
    };
    document.addEventListener("visibilitychange", onVisible);
    const stopNotices = onWorkspaceChanged(["finance", "financeItems"], () => void reloadFinance());
    const stopChannel = channel.subscribe(
      (payload) => payload.sourceId !== channel.sourceId && store.set({ doc: normalizeFinance(payload.data), loaded: true }),
    );
    stopWatching = () => {
      document.removeEventListener("visibilitychange", onVisible);
      stopNotices();
      stopChannel();
    };
    void reloadFinance();
  }
  return () => {
    watchers -= 1;
    if (watchers === 0) {
      stopWatching?.();
      stopWatching = null;
    }
  };
}

export function useFinance() {
  const state = useModuleStore(store);
  useEffect(watchFinance, []);
  return useMemo(() => ({ ...state.doc, loaded: state.loaded, ...financeOps }), [state]);
}

/** Test seam: forget the window's document. */
export function resetFinanceStore(): void {
  store.set({ doc: emptyFinance(), loaded: false });
}
