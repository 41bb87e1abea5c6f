// The finance document's entries as projects show them: only what a filed
// entry's row needs.
import { invoke } from "../bridge/commands";
import type { FinanceEntry as DocumentEntry } from "../finance/financeDoc";

export interface FinanceEntrySplit {
  totalAmount?: number;
  people?: number;
}

export interface FinanceEntry {
  id: string;
  name: string;
  amount: number;
  split?: FinanceEntrySplit;
}

type Raw = Record<string, unknown>;
const asRecord = (value: unknown): Raw | null =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Raw) : null;
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

export function readFinanceEntries(document: unknown): FinanceEntry[] {
  const entries = asRecord(document)?.entries;
  if (!Array.isArray(entries)) return [];
  return entries.flatMap((value) => {
    const raw = asRecord(value);
    if (!raw || typeof raw.id !== "string" || raw.id === "") return [];
    const entry: FinanceEntry = {
      id: raw.id,
      name: typeof raw.merchant === "string" ? raw.merchant : "",
      amount: finite(raw.amount) ? raw.amount : 0,
    };
    const split = asRecord(raw.split);
    if (split)
      entry.split = {
        totalAmount: finite(split.totalAmount) ? split.totalAmount : undefined,
        people: finite(split.people) ? split.people : undefined,
      };
    return [entry];
  });
}

export const loadFinanceEntries = async () => readFinanceEntries(await invoke("finance_load"));

export const financeEntryIds = async () => (await loadFinanceEntries()).map((entry) => entry.id);

/** A finance document entry as a project's row shows it. */
export const projectFinanceEntry = (entry: DocumentEntry): FinanceEntry => ({
  id: entry.id,
  name: entry.merchant,
  amount: entry.amount,
  ...(entry.split ? { split: { totalAmount: entry.split.totalAmount, people: entry.split.people } } : {}),
});
