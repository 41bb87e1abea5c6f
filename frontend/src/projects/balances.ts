// Who owes whom in a project: shared expenses turned into debts between pairs
// of people, and the summary of the finance entries filed in it.
import { roundCents } from "../amounts/cents";
import { t } from "../appearance/i18n";
import { personName } from "../sharing/shareRecords";
import type { FinanceEntry } from "./financeEntries";
import { type Folder, type FolderExpense } from "../folders/folderRecords";

export interface Participant {
  id: string;
  label: string;
  isYou: boolean;
}

export interface Pair {
  fromId: string;
  toId: string;
  amount: number;
}

export interface BalanceResult {
  total: number;
  yourBalance: number;
  pairs: Pair[];
}

export const isSettled = (value: number) => Math.abs(value) < 0.005;

export function folderParticipants(folder: Folder | undefined, expenses: readonly FolderExpense[], myId: string): Participant[] {
  const people: Participant[] = [{ id: myId, label: t("projects:balance.you"), isYou: true }];
  const add = (id: string, label: string) => {
    if (id === "" || people.some((person) => person.id === id)) return;
    people.push({ id, label: label || id, isYou: false });
  };
  if (folder?.share) add(folder.share.owner.id, personName(folder.share.owner));
  for (const participant of folder?.sharedWith ?? []) {
    if (participant.status === "accepted") add(participant.userId, personName(participant));
  }
  for (const expense of expenses) {
    if (expense.share) add(expense.share.owner.id, personName(expense.share.owner));
  }
  return people;
}

export const payerOf = (expense: FolderExpense, myId: string) => expense.paidBy ?? expense.share?.owner.id ?? myId;

const positive = (value: number | undefined): number => (value !== undefined && Number.isFinite(value) && value > 0 ? value : 0);

export function splitShares(expense: FolderExpense, participantIds: readonly string[], payerId: string): Map<string, number> {
  const parts = new Map<string, number>();
  if (participantIds.length === 0) return parts;
  const amount = expense.amount;
  const rule = expense.split?.rule ?? "none";
  const payerTakesAll = () => {
    for (const id of participantIds) parts.set(id, id === payerId ? amount : 0);
    return parts;
  };
  if (rule === "none") return payerTakesAll();
  if (rule === "equally") {
    for (const id of participantIds) parts.set(id, amount / participantIds.length);
    return parts;
  }
  if (rule === "shares") {
    const weights = participantIds.map((id) => positive(expense.split?.shares?.[id]));
    const total = weights.reduce((sum, weight) => sum + weight, 0);
    if (total <= 0) return payerTakesAll();
    participantIds.forEach((id, index) => parts.set(id, (amount * weights[index]) / total));
    return parts;
  }
  let others = 0;
  for (const id of participantIds) {
    if (id === payerId) continue;
    const exact = expense.split?.exact?.[id];
    const part = exact !== undefined && Number.isFinite(exact) && exact >= 0 ? exact : 0;
    parts.set(id, part);
    others += part;
  }
  if (participantIds.includes(payerId)) parts.set(payerId, amount - others);
  return parts;
}

export function folderBalances(expenses: readonly FolderExpense[], participants: readonly Participant[], myId: string): BalanceResult {
  const ids = participants.map((person) => person.id);
  const sums = new Map<string, number>();
  const owe = (from: string, to: string, amount: number) => {
    if (from === to || amount === 0) return;
    const [first, second] = from < to ? [from, to] : [to, from];
    const key = `${first}|${second}`;
    sums.set(key, (sums.get(key) ?? 0) + (from === first ? amount : -amount));
  };
  let total = 0;
  for (const expense of expenses) {
    const payer = payerOf(expense, myId);
    const income = expense.kind === "income";
    total += income ? -expense.amount : expense.amount;
    for (const [id, part] of splitShares(expense, ids, payer)) {
      if (part <= 0 || id === payer) continue;
      if (income) owe(payer, id, part);
      else owe(id, payer, part);
    }
  }
  const pairs: Pair[] = [];
  for (const [key, sum] of sums) {
    if (Math.abs(sum) < 0.005) continue;
    const [first, second] = key.split("|");
    pairs.push(
      sum > 0 ? { fromId: first, toId: second, amount: roundCents(sum) } : { fromId: second, toId: first, amount: roundCents(-sum) },
    );
  }
  const involvesYou = (pair: Pair) => (pair.fromId === myId || pair.toId === myId ? 0 : 1);
  pairs.sort((a, b) => involvesYou(a) - involvesYou(b) || b.amount - a.amount);
  const yourBalance = pairs.reduce((sum, pair) => sum + (pair.toId === myId ? pair.amount : pair.fromId === myId ? -pair.amount : 0), 0);
  return { total: roundCents(total), yourBalance: roundCents(yourBalance), pairs };
}

export function pairLabel(pair: Pair, participants: readonly Participant[]): string {
  const find = (id: string) => participants.find((person) => person.id === id);
  const name = (id: string) => find(id)?.label ?? t("projects:balance.someone");
  if (find(pair.fromId)?.isYou) return t("projects:balance.youOwe", { to: name(pair.toId) });
  if (find(pair.toId)?.isYou) return t("projects:balance.owesYou", { from: name(pair.fromId) });
  return t("projects:balance.owes", { from: name(pair.fromId), to: name(pair.toId) });
}

export interface FinanceSummary {
  total: number;
  yourShare: number;
  owedToYou: number;
  entryCount: number;
  splitCount: number;
  privateCount: number;
}

export function financeEntriesSummary(entries: readonly FinanceEntry[], privateCount: number): FinanceSummary {
  let total = 0;
  let yourShare = 0;
  for (const entry of entries) {
    const whole = entry.split?.totalAmount;
    total += whole !== undefined && Number.isFinite(whole) ? whole : entry.amount;
    yourShare += entry.amount;
  }
  return {
    total: roundCents(total),
    yourShare: roundCents(yourShare),
    owedToYou: roundCents(total - yourShare),
    entryCount: entries.length,
    splitCount: entries.filter((entry) => entry.split !== undefined).length,
    privateCount,
  };
}

export const splitWaysLabel = (entry: FinanceEntry): string | null =>
  (entry.split?.people ?? 0) >= 2 ? t("projects:money.splitWays", { people: entry.split!.people }) : null;
