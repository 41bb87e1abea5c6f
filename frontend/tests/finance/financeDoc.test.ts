import { afterEach, describe, expect, it } from "vitest";
import { normalizeFinance } from "../../src/finance/financeDoc";
import { formatMoney, inputSymbol, parseAmount } from "../../src/finance/money";
import { CURRENCIES, type CurrencyCode } from "../../src/appearance/currency";

const NOW = new Date(2025, 5, 10, 12).getTime();
const today = "2025-06-10";

describe("reading the stored document", () => {
  it("folds legacy subscriptions and bills into entries, first id wins", () => {
    const doc = normalizeFinance(
      {
        entries: [
          { id: "a", merchant: "A new", cadence: "monthly" },
          { id: "b", merchant: "B", cadence: "monthly" },
        ],
        subscriptions: [{ id: "a", merchant: "A old", cadence: "monthly" }, { merchant: "no id" }],
        bills: [{ id: "bill", merchant: "Tax", amount: 80, dueDate: "2025-03-10", account: "", category: "Bills" }],
        transactions: [{ id: "led:bill:x", date: "2025-03-10", amount: 5, kind: "expense" }],
      },
      NOW,
    );
    expect(doc.entries.map((e) => [e.id, e.merchant])).toEqual([
      ["a", "A new"],
      ["b", "B"],
      ["bill", "Tax"],
    ]);
    expect(doc.entries[2]).toEqual({
      id: "bill",
      merchant: "Tax",
      amount: 80,
      cadence: "once",
      nextCharge: "2025-03-10",
      category: "Bills",
      kind: "expense",
    });
    expect(doc.transactions[0]).toMatchObject({ id: "led:x:2025-03-10", recurringId: "x" });
    expect(doc).not.toHaveProperty("subscriptions");
  });

  it.each([
    [
      { cadence: "custom", interval: "3", intervalUnit: "fortnight" },
      { interval: 3, intervalUnit: "month" },
    ],
    [
      { cadence: "custom", interval: 0 },
      { interval: 1, intervalUnit: "month" },
    ],
    [
      { cadence: "monthly", interval: 4, intervalUnit: "week" },
      { interval: undefined, intervalUnit: undefined },
    ],
    [{ cadence: "monthly", recurrenceEnd: { kind: "after", count: 0 } }, { recurrenceEnd: undefined }],
    [{ cadence: "monthly", recurrenceEnd: { kind: "on", date: "10/03/2025" } }, { recurrenceEnd: undefined }],
    [{ cadence: "monthly", recurrenceEnd: { kind: "after", count: 2.7 } }, { recurrenceEnd: { kind: "after", count: 2 } }],
    [{ cadence: "once", recurrenceEnd: { kind: "after", count: 2 } }, { recurrenceEnd: undefined }],
  ])("normalises the series rule of %j", (raw, expected) => {
    const [entry] = normalizeFinance({ entries: [{ id: "e", ...raw }] }, NOW).entries;
    for (const [key, value] of Object.entries(expected)) expect(entry[key as keyof typeof entry]).toEqual(value);
  });

  it("reads the settings with their defaults and bounds", () => {
    const withStart = normalizeFinance(
      { settings: { startingBalance: 1500, startingBalanceDate: "2025-01-02", reservePercent: 140 } },
      NOW,
    ).settings;
    expect(withStart.balanceCheckpoints).toEqual([{ id: expect.any(String), date: "2025-01-02", amount: 1500 }]);
    expect(withStart.reservePercent).toBe(100);
    const bad = normalizeFinance(
      {
        settings: {
          startingBalance: 0,
          startingBalanceDate: "2025-02-30",
          reservePercent: "40",
          hiddenCategories: [" Home", "home", "", 3, "Bills"],
        },
      },
      NOW,
    ).settings;
    expect(bad).toMatchObject({
      balanceCheckpoints: [],
      startingBalanceDate: today,
      reservePercent: 25,
      hiddenCategories: ["home", "bills"],
    });
    const sorted = normalizeFinance(
      {
        settings: {
          balanceCheckpoints: [{ id: "b", date: "2025-03-01", amount: 2 }, { date: "x", amount: 1, note: " " }, { amount: "3" }],
        },
      },
      NOW,
    ).settings;
    expect(sorted.balanceCheckpoints.map((c) => [c.date, c.amount, c.note])).toEqual([
      ["2025-03-01", 2, undefined],
      [today, 1, undefined],
    ]);
  });

  it("keeps category looks with a name, with the default icon when none is stored", () => {
    const { budgets } = normalizeFinance(
      { budgets: [{ name: "Groceries", color: "sage" }, { name: "Fun", icon: "rocket", budget: "9" }, { name: " " }, 4] },
      NOW,
    );
    expect(budgets).toEqual([
      { name: "Groceries", budget: 0, color: "sage", icon: "cart" },
      { name: "Fun", budget: 0, icon: "tag" },
    ]);
  });

  it("reads snapshots with their defaults", () => {
    const [snapshot] = normalizeFinance(
      { snapshots: [{ subscriptions: [{ id: "s", cadence: "weekly", interval: 2 }], reservePercent: -3 }, "x"] },
      NOW,
    ).snapshots;
    expect(snapshot).toMatchObject({ name: "Snapshot", reservePercent: 0, goals: [], subscriptions: [{ id: "s", cadence: "weekly" }] });
    expect(snapshot.subscriptions[0]).not.toHaveProperty("interval");
  });
});

describe("amounts", () => {
  it.each([
    ["1.234,56", 1234.56],
    ["1,234.56", 1234.56],
    ["1,5", 1.5],
    ["12.5", 12.5],
    ["-20", 0],
    ["abc", 0],
    ["12 €", 12],
    ["  ", 0],
  ])("parses %j as %d", (text, expected) => {
    expect(parseAmount(text)).toBeCloseTo(expected, 6);
  });

  const shown: Record<CurrencyCode, string> = {
    EUR: "−€1,234.50",
    USD: "−$1,234.50",
    GBP: "−£1,234.50",
    CHF: "−CHF 1,234.50",
    JPY: "−¥1,234.50",
    AUD: "−A$1,234.50",
    CAD: "−C$1,234.50",
    SEK: "−kr 1,234.50",
    NOK: "−kr 1,234.50",
  };
  it.each(CURRENCIES.map((c) => c.code))("formats money in %s", (currency) => {
    expect(formatMoney(-1234.5, { currency })).toBe(shown[currency]);
    expect(formatMoney(0, { sign: true, decimals: 0, currency })).toBe(`+${shown[currency].slice(1, -8)}0`);
  });

  it("shows a small negative with its minus sign, and the input symbol of the currency", () => {
    expect(formatMoney(-0.5, { currency: "EUR" })).toBe("−€0.50");
    expect(inputSymbol("EUR")).toBe("€");
    expect(inputSymbol("USD")).toBe("$");
    expect(inputSymbol("CHF")).toBe("CHF");
  });
});

afterEach(() => localStorage.clear());
