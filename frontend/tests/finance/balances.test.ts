import { describe, expect, it } from "vitest";
import {
  anchorBalance,
  balanceTimeline,
  currentMonthModel,
  forecastBalances,
  ledgerBackfill,
  monthlyModel,
  spendByCategory,
  staleLedgerIds,
  withLedgerUpToDate,
  withReading,
} from "../../src/finance/balances";
import { billsDueWithin, todayMoney } from "../../src/finance/bills";
import { goalPercent, monthsLeft, withContribution } from "../../src/finance/goals";
import { emptyFinance, type FinanceEntry, type FinanceSettings, type Transaction } from "../../src/finance/financeDoc";

const at = (day: string) => new Date(`${day}T12:00:00`).getTime();
const settings = (patch: Partial<FinanceSettings> = {}): FinanceSettings => ({ ...emptyFinance(at("2025-01-01")).settings, ...patch });
const item = (patch: Partial<FinanceEntry>): FinanceEntry => ({
  id: "rent",
  merchant: "Rent",
  amount: 1000,
  cadence: "monthly",
  nextCharge: "2025-03-15",
  category: "Home",
  ...patch,
});
const checkpoint = (date: string, amount: number) => ({ id: date, date, amount });

describe("anchor and month figures", () => {
  it.each([
    ["2025-03-10", [checkpoint("2025-03-01", 1000), checkpoint("2025-03-20", 1500)], [1000, "2025-03-01"]],
    ["2025-03-25", [checkpoint("2025-03-20", 1500), checkpoint("2025-03-01", 1000)], [1500, "2025-03-20"]],
    ["2025-03-25", [checkpoint("2025-04-01", 700)], [700, "2025-04-01"]],
  ])("on %s picks the reading in force", (today, balanceCheckpoints, [amount, date]) => {
    expect(anchorBalance(settings({ balanceCheckpoints }), at(today))).toMatchObject({ amount, date });
  });

  it("keeps a reserve of a positive leftover only, and counts today among the remaining days", () => {
    const salary = item({ id: "pay", kind: "income", amount: 3000 });
    const model = currentMonthModel([salary, item({ amount: 2000 })], [], settings({ reservePercent: 25 }), at("2025-04-30"));
    expect(model).toMatchObject({
      leftover: 1000,
      reserve: 250,
      usableLeftover: 750,
      dailySpendLimit: 25,
      daysRemaining: 1,
      monthProgress: 1,
      dailySpendRemaining: 750,
    });
    const over = currentMonthModel([salary, item({ amount: 4000 })], [], settings(), at("2025-04-10"));
    expect(over).toMatchObject({ reserve: 0, dailySpendLimit: 0, dailySpendRemaining: 0 });
    const steady = monthlyModel(
      [salary, item({ amount: 100, cadence: "weekly" }), item({ cadence: "once", amount: 50 })],
      [{ monthlyContribution: 200 } as never],
      settings(),
      at("2025-04-10"),
    );
    expect(steady).toMatchObject({ monthlyIncome: 3000, monthlyCommitted: 400, monthlyGoals: 200, leftover: 2400 });
  });

  it("sums committed spend per category, largest first", () => {
    const rows = spendByCategory(
      [item({ amount: 1200 }), item({ id: "s", amount: 15, category: "" }), item({ id: "p", kind: "income", amount: 3000 })],
      3000,
      "2025-04",
    );
    expect(rows.map((row) => [row.name, row.amount, Math.round(row.pctOfIncome)])).toEqual([
      ["Home", 1200, 40],
      ["Uncategorized", 15, 1],
    ]);
  });
});

describe("forecast and timeline", () => {
  it("rolls a reading from ten days ago forward through the salary five days ago", () => {
    const salary = item({ id: "pay", kind: "income", amount: 2000, nextCharge: "2025-03-05" });
    const points = forecastBalances(500, "2025-03-01", [salary], 1, at("2025-03-11"));
    expect(points[0]).toMatchObject({ date: "2025-03-11", balance: 2500 });
    expect(points.at(-1)).toMatchObject({ date: "2025-04-11", balance: 4500 });
  });

  it("starts the window from a reading before it and resets on the reading's day", () => {
    const reading = checkpoint("2025-04-21", 2000);
    const transactions: Transaction[] = [
      { id: "t1", merchant: "Shop", category: "", account: "", tags: [], date: "2025-04-25", amount: 100, kind: "expense" },
      { id: "t2", merchant: "Move", category: "", account: "", tags: [], date: "2025-05-01", amount: 999, kind: "transfer" },
      { id: "t3", merchant: "Old", category: "", account: "", tags: [], date: "2025-03-01", amount: 50, kind: "income" },
    ];
    const timeline = balanceTimeline(
      { transactions, entries: [], settings: settings({ balanceCheckpoints: [reading] }) },
      { pastDays: 90, futureMonths: 1 },
      at("2025-05-31"),
    );
    expect(timeline.points[0].date).toBe("2025-03-02");
    expect(timeline.todayIndex).toBe(90);
    expect(timeline.points[0].balance).toBe(2000);
    const balanceOn = (day: string) => timeline.points.find((p) => p.date === day)!.balance;
    expect(balanceOn("2025-04-21")).toBe(2000);
    expect(balanceOn("2025-04-25")).toBe(1900);
    expect(balanceOn("2025-05-01")).toBe(1900);
    const later = balanceTimeline(
      { transactions, entries: [], settings: settings({ balanceCheckpoints: [checkpoint("2025-02-20", 2000)] }) },
      { pastDays: 90, futureMonths: 1 },
      at("2025-05-31"),
    );
    expect(later.points[0].balance).toBe(2050);
  });

  it("counts back from a reading inside the window", () => {
    const spent: Transaction = {
      id: "t",
      merchant: "Shop",
      category: "",
      account: "",
      tags: [],
      date: "2025-05-10",
      amount: 300,
      kind: "expense",
    };
    const timeline = balanceTimeline(
      {
        transactions: [spent],
        entries: [item({ nextCharge: "2025-06-15" })],
        settings: settings({ balanceCheckpoints: [checkpoint("2025-05-20", 1000)] }),
      },
      { pastDays: 30, futureMonths: 1 },
      at("2025-05-31"),
    );
    expect(timeline.points[0].balance).toBe(1300);
    expect(timeline.points.find((p) => p.date === "2025-05-10")!.balance).toBe(1000);
    expect(timeline.points.at(-1)!.balance).toBe(0);
    expect(timeline.points.find((p) => p.date === "2025-06-15")!.settled).toBe(false);
  });
});

describe("ledger upkeep", () => {
  const rent = item({});
  const now = at("2025-05-15");

  it("fills the past occurrences once, and not today's", () => {
    const added = ledgerBackfill({ transactions: [], entries: [rent] }, now);
    expect(added.map((t) => t.id)).toEqual(["led:rent:2025-03-15", "led:rent:2025-04-15"]);
    expect(added[0]).toMatchObject({
      merchant: "Rent",
      category: "Home",
      account: "",
      tags: [],
      date: "2025-03-15",
      amount: 1000,
      kind: "expense",
      recurringId: "rent",
    });
    expect(ledgerBackfill({ transactions: added, entries: [rent] }, now)).toEqual([]);
  });

  it("removes what a deleted item or a skipped occurrence no longer produces, inside the window only", () => {
    const old: Transaction = {
      id: "led:rent:2025-01-15",
      merchant: "Rent",
      category: "Home",
      account: "",
      tags: [],
      date: "2025-01-15",
      amount: 1000,
      kind: "expense",
      recurringId: "rent",
    };
    const written = [...ledgerBackfill({ transactions: [], entries: [rent] }, now), old];
    expect(staleLedgerIds({ transactions: written, entries: [] }, now)).toEqual(["led:rent:2025-03-15", "led:rent:2025-04-15"]);
    const skipped = item({ occurrenceOverrides: [{ occurrenceDate: "2025-04-15", skipped: true }] });
    expect(staleLedgerIds({ transactions: written, entries: [skipped] }, now)).toEqual(["led:rent:2025-04-15"]);
    expect(staleLedgerIds({ transactions: written, entries: [item({ paused: true })] }, now)).toEqual([]);
  });

  it("brings the ledger up to date as one new document, or says there is nothing to do", () => {
    const doc = { ...emptyFinance(now), entries: [rent] };
    const updated = withLedgerUpToDate(doc, now)!;
    expect(updated.transactions.map((t) => t.id)).toEqual(["led:rent:2025-04-15", "led:rent:2025-03-15"]);
    expect(withLedgerUpToDate(updated, now)).toBeNull();
    const moved = { ...updated, entries: [item({ nextCharge: "2025-03-20" })] };
    expect(withLedgerUpToDate(moved, now)!.transactions.map((t) => t.id)).toEqual(["led:rent:2025-04-20", "led:rent:2025-03-20"]);
  });
});

describe("bills", () => {
  it("lists the one-off expenses due within the days, soonest first", () => {
    const bills = billsDueWithin(
      [
        item({ id: "late", cadence: "once", nextCharge: "2025-03-17" }),
        item({ id: "soon", cadence: "once", nextCharge: "2025-03-12" }),
        item({ id: "past", cadence: "once", nextCharge: "2025-03-09" }),
        item({ id: "pay", cadence: "once", kind: "income", nextCharge: "2025-03-12" }),
        item({ id: "rent" }),
        item({ id: "far", cadence: "once", nextCharge: "2025-03-18" }),
      ],
      "2025-03-10",
      7,
    );
    expect(bills.map((bill) => bill.id)).toEqual(["soon", "late"]);
  });

  it("burns a thirtieth of the monthly outgoings, or today's bills when some are due today", () => {
    const subscriptions = [item({ amount: 250 }), item({ id: "gym", cadence: "yearly", amount: 600 }), item({ id: "off", paused: true })];
    const quiet = todayMoney(subscriptions, "2025-03-10");
    expect([quiet.monthSubsTotal, quiet.burnRate]).toEqual([300, 10]);
    const busy = todayMoney(
      [
        ...subscriptions,
        item({ id: "tax", cadence: "once", nextCharge: "2025-03-10", amount: 40 }),
        item({ id: "vet", cadence: "once", nextCharge: "2025-03-10", amount: 25 }),
        item({ id: "car", cadence: "once", nextCharge: "2025-04-09", amount: 900 }),
        item({ id: "far", cadence: "once", nextCharge: "2025-04-10", amount: 5000 }),
      ],
      "2025-03-10",
    );
    expect([busy.burnRate, busy.biggestUpcoming30d?.id, busy.billsThisWeek.map((b) => b.id)]).toEqual([65, "car", ["tax", "vet"]]);
  });
});

describe("balance readings and goals", () => {
  it("replaces the reading of a date that already has one, keeping them by date", () => {
    const readings = [checkpoint("2025-03-01", 850), checkpoint("2025-02-01", 700)];
    expect(withReading(readings, "2025-03-01", 899.999, "new").map((r) => [r.id, r.date, r.amount])).toEqual([
      ["2025-02-01", "2025-02-01", 700],
      ["new", "2025-03-01", 900],
    ]);
  });

  it("fills a goal up to its target, shows 0% without a target and no month count without a contribution", () => {
    const goal = {
      id: "g",
      name: "Trip",
      target: 1000,
      current: 980,
      monthlyContribution: 0,
      targetDate: "2025-09-01",
      color: "sage" as const,
    };
    expect(withContribution(goal, 50).current).toBe(1000);
    expect([goalPercent({ ...goal, target: 0 }), monthsLeft(goal), monthsLeft({ ...goal, monthlyContribution: 15 })]).toEqual([0, null, 2]);
  });
});
