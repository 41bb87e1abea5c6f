import { describe, expect, it } from "vitest";
import { emptyFinance, type FinanceDoc, type FinanceEntry } from "../../src/finance/financeDoc";
import { copyDocument, draftAfterDocumentChange, healthGrade, outcomeOf, savingsRate, scenarioChanges } from "../../src/finance/scenario";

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
    expect(changes.settings.map((s) => [s.label, s.from, s.to])).toEqual([
      ["Starting balance", 0, 500],
      ["Reserve rule", 25, 30],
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
