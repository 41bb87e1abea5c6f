import { describe, expect, it } from "vitest";
import { emptyFinance, type FinanceDoc, type FinanceEntry } from "../../src/finance/financeDoc";
import { balanceTimeline } from "../../src/finance/balances";
import {
  cheapestRecurring,
  copyDocument,
  draftAfterDocumentChange,
  draftAfterItemSave,
  healthGrade,
  itemGroups,
  outcomeOf,
  savingsRate,
  scenarioChanges,
} from "../../src/finance/scenario";
import { occurrenceLabel, reviewSections } from "../../src/finance/views/WhatIfReview";

const NOW = new Date("2025-03-10T12:00:00").getTime();
const item = (patch: Partial<FinanceEntry>): FinanceEntry => ({
  id: "rent",
  merchant: "Rent",
  amount: 1000,
  cadence: "monthly",
  nextCharge: "2025-03-15",
  category: "Home",
  ...patch,
});
const doc = (patch: Partial<FinanceDoc> = {}): FinanceDoc => ({
  ...emptyFinance(NOW),
  entries: [item({}), item({ id: "pay", merchant: "Pay", kind: "income", amount: 3000 })],
  ...patch,
});

describe("scenario changes", () => {
  it("lists an item paused and changed once, under paused", () => {
    const actual = doc();
    const draft = copyDocument(actual);
    draft.entries[0] = { ...draft.entries[0], paused: true, amount: 900 };
    const changes = scenarioChanges(actual, draft, NOW);
    expect([changes.paused.map((e) => e.id), changes.edited.length, changes.total]).toEqual([["rent"], 0, 1]);
  });

  it("counts added and removed items, goals, a reserve and a changed reading", () => {
    const actual = doc();
    const draft = copyDocument(actual);
    draft.entries = [draft.entries[1], item({ id: "gym", merchant: "Gym", amount: 30 })];
    draft.goals = [{ id: "g", name: "Trip", target: 1000, current: 0, monthlyContribution: 50, targetDate: "2025-12-01", color: "sage" }];
    draft.settings.reservePercent = 30;
    draft.settings.balanceCheckpoints = [{ id: "c", date: "2025-03-01", amount: 500 }];
    const changes = scenarioChanges(actual, draft, NOW);
    expect(changes.added.map((e) => e.id)).toEqual(["gym"]);
    expect(changes.removed.map((e) => e.id)).toEqual(["rent"]);
    expect(changes.settings.map((s) => [s.key, s.from, s.to])).toEqual([
      ["startingBalance", 0, 500],
      ["reserveRule", 25, 30],
    ]);
    expect(changes.total).toBe(5);
  });

  it("grades the outcome of a scenario against its anchor", () => {
    const outcome = outcomeOf(
      doc({ settings: { ...emptyFinance(NOW).settings, balanceCheckpoints: [{ id: "c", date: "2025-03-01", amount: 100 }] } }),
      NOW,
    );
    expect(outcome.model.leftover).toBe(2000);
    expect(outcome.endBalance).toBeGreaterThan(100);
    expect(outcome.lowestBalance.balance).toBe(100);
  });
});

describe("the draft when the document changes under it", () => {
  it("keeps a draft with changes through a background reload, and starts an untouched one over", () => {
    const before = doc();
    const reloaded = doc({
      goals: [{ id: "g", name: "New", target: 10, current: 0, monthlyContribution: 1, targetDate: "2025-04-01", color: "sky" }],
    });
    const changed = copyDocument(before);
    changed.entries[0].paused = true;
    expect(draftAfterDocumentChange(before, reloaded, changed, NOW)).toBe(changed);
    const untouched = copyDocument(before);
    expect(draftAfterDocumentChange(before, reloaded, untouched, NOW).goals.map((g) => g.name)).toEqual(["New"]);
  });
});

describe("scenario health", () => {
  it.each([
    [0, 0, 0, "At risk"],
    [1000, 900, 10, "Tight"],
    [1000, 800, 20, "Healthy"],
    [1000, 650, 35, "Strong"],
    [1000, 1200, -20, "At risk"],
  ])("income %d and committed %d keep %d%%: %s", (income, committed, rate, label) => {
    expect(savingsRate(income, committed)).toBe(rate);
    expect(healthGrade(rate).label).toBe(label);
  });
});

describe("what a draft changes, as the review lists it", () => {
  it("labels skipped, moved and re-priced occurrences, and restores the overrides a reopened snapshot drops", () => {
    const actual = doc();
    actual.entries[0].occurrenceOverrides = [{ occurrenceDate: "2025-04-15", skipped: true }];
    const draft = copyDocument(actual);
    draft.entries[0].occurrenceOverrides = [
      { occurrenceDate: "2025-05-15", date: "2025-05-20", amount: 950 },
      { occurrenceDate: "2025-06-15", skipped: true },
    ];
    const changes = scenarioChanges(actual, draft, NOW);
    expect(changes.occurrences.map(occurrenceLabel)).toEqual([
      "Rent on May 15: move to May 20, amount €950.00",
      "Skip Rent on Jun 15",
      "Restore Rent on Apr 15",
    ]);
    expect(changes.edited).toEqual([]);
    expect(changes.total).toBe(3);
  });

  it("logs a past one-off saved in the draft as a transaction, and an item edited that way leaves the items", () => {
    const actual = doc();
    const pastDinner = { ...item({ id: "rent", merchant: "Dinner", cadence: "once", nextCharge: "2025-03-01", amount: 40 }) };
    const draft = draftAfterItemSave(copyDocument(actual), pastDinner, null, NOW);
    expect(draft.entries.map((e) => e.id)).toEqual(["pay"]);
    expect(draft.transactions).toEqual([
      { id: "rent", merchant: "Dinner", category: "Home", account: "", tags: [], date: "2025-03-01", amount: 40, kind: "expense" },
    ]);
    const sections = reviewSections(scenarioChanges(actual, draft, NOW));
    expect(sections.find((s) => s.key === "transactions")?.lines).toEqual(["Log Dinner on Mar 1"]);
    expect(sections.find((s) => s.key === "goals")?.lines).toEqual([]);
    const past = balanceTimeline(draft, {}, NOW).points.find((p) => p.date === "2025-03-01");
    expect(past?.net).toBe(-40);
  });

  it("turns a logged transaction edited to a future date back into an item", () => {
    const actual = doc();
    const logged = draftAfterItemSave(copyDocument(actual), item({ id: "t1", cadence: "once", nextCharge: "2025-03-01" }), null, NOW);
    const moved = draftAfterItemSave(logged, item({ id: "t1", cadence: "once", nextCharge: "2025-03-20" }), logged.transactions[0], NOW);
    expect([moved.transactions, moved.entries.map((e) => e.id)]).toEqual([[], ["rent", "pay", "t1"]]);
  });
});

describe("the draft's item list and hints", () => {
  it("groups income first, then the built-in order, then the rest as met; largest first within a group", () => {
    const entries = [
      item({ id: "a", category: "Cinema", amount: 5 }),
      item({ id: "b", category: "bills", amount: 50 }),
      item({ id: "c", category: "", amount: 8 }),
      item({ id: "d", category: "Home", amount: 900 }),
      item({ id: "e", category: "Home", amount: 1000 }),
      item({ id: "f", kind: "income", category: "Salary", amount: 3000 }),
    ];
    const groups = itemGroups(entries, "all", "");
    expect(groups.map((g) => [g.key, g.items.map((e) => e.id), g.subtotal])).toEqual([
      ["INCOME", ["f"], 3000],
      ["HOME", ["e", "d"], -1900],
      ["BILLS", ["b"], -50],
      ["OTHER", ["c"], -8],
      ["CINEMA", ["a"], -5],
    ]);
    expect(itemGroups([{ ...entries[0], paused: true }, entries[1]], "paused", "").map((g) => g.key)).toEqual(["CINEMA"]);
  });

  it("picks the two cheapest active recurring expenses by their monthly figure", () => {
    const entries = [
      item({ id: "gym", cadence: "weekly", amount: 10 }),
      item({ id: "news", amount: 12 }),
      item({ id: "cloud", cadence: "yearly", amount: 120 }),
      item({ id: "once", cadence: "once", amount: 1 }),
      item({ id: "off", amount: 1, paused: true }),
    ];
    expect(cheapestRecurring(entries).map((e) => e.id)).toEqual(["cloud", "news"]);
  });
});
