import { beforeEach, describe, expect, it } from "vitest";
import { brushWindow } from "../../src/finance/chartScale";
import type { FinanceEntry } from "../../src/finance/financeDoc";
import {
  activeFilterCount,
  categoryChips,
  columnsCell,
  defaultFilters,
  netOf,
  sortAfterHeaderClick,
  tableRows,
  type TableFilters,
} from "../../src/finance/incomeExpenses";

const NOW = new Date("2025-03-10T12:00:00").getTime();
const item = (patch: Partial<FinanceEntry>): FinanceEntry => ({
  id: "x",
  merchant: "X",
  amount: 10,
  cadence: "monthly",
  nextCharge: "2025-03-05",
  category: "Home",
  ...patch,
});
const filters = (patch: Partial<TableFilters> = {}): TableFilters => ({ ...defaultFilters(NOW), ...patch });
const wholeYear = { from: 1, to: 12 };

describe("the rows of the table", () => {
  it("lists at most six rows of an item over a year, and says it capped them", () => {
    const weekly = item({ id: "gym", cadence: "weekly", nextCharge: "2025-01-06" });
    const monthly = item({ id: "rent", nextCharge: "2025-01-01" });
    const { rows, capped } = tableRows([weekly, monthly], filters(wholeYear), NOW);
    expect(rows.filter((r) => r.item.id === "gym")).toHaveLength(6);
    expect(capped).toBe(true);
    expect(tableRows([monthly], filters({ from: 1, to: 3 }), NOW)).toMatchObject({ capped: false, rows: { length: 3 } });
  });

  it("shows a paused item by its month whatever its year, and only when the period covers that month", () => {
    const paused = item({ id: "p", paused: true, nextCharge: "2024-03-20" });
    expect(tableRows([paused], filters({ from: 3, to: 3 }), NOW).rows.map((r) => [r.key, r.date])).toEqual([["p", "2024-03-20"]]);
    expect(tableRows([paused], filters({ from: 4, to: null }), NOW).rows).toEqual([]);
  });

  it("reads an open period as January to December of this year", () => {
    const once = item({ id: "o", cadence: "once", nextCharge: "2025-11-02" });
    expect(tableRows([once], filters({ from: null, to: null }), NOW).rows).toHaveLength(1);
    expect(tableRows([item({ ...once, nextCharge: "2026-01-02" })], filters({ from: null, to: null }), NOW).rows).toHaveLength(0);
  });

  it("filters by type, category in any case and spelling, and a trimmed search", () => {
    const items = [
      item({ id: "pay", merchant: "Salary", kind: "income", category: "Salary" }),
      item({ id: "rent", merchant: "Rent", category: " home " }),
      item({ id: "bus", merchant: "Bus pass", category: "Transport" }),
    ];
    const ids = (patch: Partial<TableFilters>) => tableRows(items, filters(patch), NOW).rows.map((r) => r.item.id);
    expect(ids({ type: "income" })).toEqual(["pay"]);
    expect(ids({ type: "expense", category: "home" })).toEqual(["rent"]);
    expect(ids({ search: "  PASS " })).toEqual(["bus"]);
  });

  it("sorts by amount, by name with equal names in date order, and by date", () => {
    const rent = item({ id: "rent", merchant: "Rent", amount: 1200, nextCharge: "2025-03-20" });
    const sub = item({ id: "sub", merchant: "Music", amount: 15, nextCharge: "2025-03-02" });
    const bis = item({ id: "bis", merchant: "Music", amount: 15, nextCharge: "2025-03-01" });
    const order = (sort: TableFilters["sort"]) => tableRows([rent, sub, bis], filters({ sort }), NOW).rows.map((r) => r.item.id);
    expect(order("amount-desc")[0]).toBe("rent");
    expect(order("amount-asc")[2]).toBe("rent");
    expect(order("name-asc")).toEqual(["bis", "sub", "rent"]);
    expect(order("name-desc")).toEqual(["rent", "bis", "sub"]);
    expect(order("date-desc")).toEqual(["rent", "sub", "bis"]);
  });

  it("adds income and takes away the rest for the net", () => {
    const rows = tableRows([item({ id: "pay", kind: "income", amount: 100 }), item({ id: "a", amount: 30 })], filters(), NOW).rows;
    expect(netOf(rows)).toBe(70);
  });
});

describe("the table's controls", () => {
  beforeEach(() => localStorage.clear());

  it.each([
    ["date-asc", "name", "name-asc"],
    ["name-asc", "name", "name-desc"],
    ["name-desc", "name", "name-asc"],
    ["name-asc", "amount", "amount-desc"],
    ["amount-desc", "amount", "amount-asc"],
    ["amount-desc", "date", "date-asc"],
    ["date-asc", "date", "date-desc"],
  ] as const)("a click on %s's %s head sorts %s", (current, column, next) => {
    expect(sortAfterHeaderClick(current, column)).toBe(next);
  });

  it("counts one per filter group that differs from its default", () => {
    const all = columnsCell.read();
    expect(activeFilterCount(filters(), all, NOW)).toBe(0);
    expect(activeFilterCount(filters({ category: "home", sort: "name-asc", from: 1 }), { ...all, status: false }, NOW)).toBe(4);
  });

  it("reads stored columns lacking one of the six flags as all shown", () => {
    localStorage.setItem(columnsCell.key, JSON.stringify({ category: false, type: true }));
    expect(Object.values(columnsCell.read()).every(Boolean)).toBe(true);
    localStorage.setItem(columnsCell.key, JSON.stringify({ ...columnsCell.read(), percent: false }));
    expect(columnsCell.read().percent).toBe(false);
  });

  it("offers one chip per category, first spelling kept, blank as uncategorized", () => {
    const chips = categoryChips([item({ category: "Home" }), item({ category: "home " }), item({ category: "" })], "Uncategorized");
    expect(chips).toEqual([
      { key: "home", label: "Home" },
      { key: "", label: "Uncategorized" },
    ]);
  });
});

describe("the chart's brush", () => {
  const domain = { start: -90, end: 183 };
  it("moves the window keeping its width, held inside the timeline", () => {
    expect(brushWindow("move", [-15, 16], 10, domain)).toEqual([-5, 26]);
    expect(brushWindow("move", [-15, 16], -500, domain)).toEqual([-90, -59]);
    expect(brushWindow("move", [-15, 16], 500, domain)).toEqual([152, 183]);
  });

  it("stops an edge dragged past the other two days before it", () => {
    expect(brushWindow("start", [-15, 16], 100, domain)).toEqual([14, 16]);
    expect(brushWindow("end", [-15, 16], -100, domain)).toEqual([-15, -13]);
    expect(brushWindow("start", [-15, 16], -200, domain)).toEqual([-90, 16]);
  });
});
