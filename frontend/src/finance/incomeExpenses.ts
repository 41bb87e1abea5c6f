// The Income & Expenses table: which items pass the filters, their dated rows over a
// period of the current year, the order they are listed in, and the columns shown.
import { createCell, guardedJson } from "../storage/cell";
import { lastOfMonth, monthKey, todayKey } from "./dates";
import type { FinanceEntry } from "./financeDoc";
import { entryKind, occurrencesBetween } from "./recurrence";

export type TypeFilter = "all" | "income" | "expense";
export type SortKey = "date-asc" | "date-desc" | "amount-desc" | "amount-asc" | "name-asc" | "name-desc";
export const SORT_CHOICES: readonly SortKey[] = ["date-asc", "date-desc", "amount-desc", "amount-asc", "name-asc"];

/** A month number 1 to 12, or null for "any". */
export type PeriodMonth = number | null;

export interface TableFilters {
  type: TypeFilter;
  search: string;
  category: string;
  from: PeriodMonth;
  to: PeriodMonth;
  sort: SortKey;
}

export interface TableRow {
  key: string;
  item: FinanceEntry;
  date: string;
  amount: number;
}

/** Items with more than this many dated rows show only the first ones. */
export const ROWS_PER_ITEM = 6;

export const COLUMNS = ["category", "type", "date", "amount", "percent", "status"] as const;
export type Column = (typeof COLUMNS)[number];
export type Columns = Record<Column, boolean>;
const ALL_COLUMNS: Columns = { category: true, type: true, date: true, amount: true, percent: true, status: true };

function isColumns(value: unknown): value is Columns {
  return (
    typeof value === "object" &&
    value !== null &&
    COLUMNS.every((column) => typeof (value as Record<string, unknown>)[column] === "boolean")
  );
}

export const columnsCell = createCell<Columns>({
  key: "zintra.finance.incomeExpensesColumns",
  defaultValue: ALL_COLUMNS,
  parse: guardedJson(isColumns),
  serialize: (value) => JSON.stringify(value),
});

export const categoryKey = (name: string) => name.trim().toLowerCase();

export function defaultFilters(now: Date | number = Date.now()): TableFilters {
  const month = Number(todayKey(now).slice(5, 7));
  return { type: "all", search: "", category: "all", from: month, to: month, sort: "date-asc" };
}

/** The first day of the from-month to the last day of the to-month of the current year. */
export function periodRange(from: PeriodMonth, to: PeriodMonth, now: Date | number = Date.now()): [string, string] {
  const year = todayKey(now).slice(0, 4);
  const pad = (month: number) => String(month).padStart(2, "0");
  return [`${year}-${pad(from ?? 1)}-01`, lastOfMonth(`${year}-${pad(to ?? 12)}`)];
}

export function passesFilters(item: FinanceEntry, filters: TableFilters): boolean {
  const typeOk = filters.type === "all" || entryKind(item) === filters.type;
  const categoryOk = filters.category === "all" || categoryKey(item.category) === filters.category;
  return typeOk && categoryOk && item.merchant.toLowerCase().includes(filters.search.trim().toLowerCase());
}

/** The rows of the items that pass, and whether some item had more rows than are listed. */
export function tableRows(
  items: readonly FinanceEntry[],
  filters: TableFilters,
  now: Date | number = Date.now(),
): { rows: TableRow[]; capped: boolean } {
  const [start, end] = periodRange(filters.from, filters.to, now);
  const month = monthKey(todayKey(now));
  const [low, high] = [filters.from ?? 1, filters.to ?? 12];
  let capped = false;
  const rows = items
    .filter((item) => passesFilters(item, filters))
    .flatMap((item): TableRow[] => {
      if (item.paused) {
        const itemMonth = Number(item.nextCharge.slice(5, 7));
        return itemMonth >= low && itemMonth <= high ? [{ key: item.id, item, date: item.nextCharge, amount: item.amount }] : [];
      }
      const found = occurrencesBetween(item, start, end, month);
      if (found.length > ROWS_PER_ITEM) capped = true;
      return found
        .slice(0, ROWS_PER_ITEM)
        .map((occurrence) => ({ key: occurrence.event.id, item, date: occurrence.date, amount: Math.abs(occurrence.event.amount) }));
    });
  return { rows: sortRows(rows, filters.sort), capped };
}

const collator = () => new Intl.Collator();

export function sortRows(rows: readonly TableRow[], sort: SortKey): TableRow[] {
  const [by, direction] = sort.split("-") as ["date" | "amount" | "name", "asc" | "desc"];
  const sign = direction === "asc" ? 1 : -1;
  const compare = collator().compare;
  const byDate = (a: TableRow, b: TableRow) => a.date.localeCompare(b.date);
  return [...rows].sort((a, b) => {
    if (by === "amount") return sign * (a.amount - b.amount);
    if (by === "name") return sign * compare(a.item.merchant, b.item.merchant) || byDate(a, b);
    return sign * byDate(a, b);
  });
}

/** The sort after a click on a column head: the same column flips, another starts in its own direction. */
export function sortAfterHeaderClick(current: SortKey, column: "name" | "date" | "amount"): SortKey {
  const [by, direction] = current.split("-");
  if (by === column) return `${column}-${direction === "asc" ? "desc" : "asc"}` as SortKey;
  return column === "amount" ? "amount-desc" : (`${column}-asc` as SortKey);
}

/** Income added, everything else taken away. */
export const netOf = (rows: readonly TableRow[]) =>
  rows.reduce((total, row) => total + (entryKind(row.item) === "income" ? row.amount : -row.amount), 0);

/** How many filter groups differ from their defaults: category, sort, period and hidden columns. */
export function activeFilterCount(filters: TableFilters, columns: Columns, now: Date | number = Date.now()): number {
  const month = Number(todayKey(now).slice(5, 7));
  return [
    filters.category !== "all",
    filters.sort !== "date-asc",
    filters.from !== month || filters.to !== month,
    COLUMNS.some((column) => !columns[column]),
  ].filter(Boolean).length;
}

/** One chip per distinct category of the items: keyed by the lower-cased name, labelled by its first spelling. */
export function categoryChips(items: readonly FinanceEntry[], uncategorized: string): { key: string; label: string }[] {
  const chips = new Map<string, string>();
  for (const item of items) {
    const key = categoryKey(item.category);
    if (!chips.has(key)) chips.set(key, item.category.trim() || uncategorized);
  }
  const compare = collator().compare;
  return [...chips].map(([key, label]) => ({ key, label })).sort((a, b) => compare(a.label, b.label));
}
