import { calendarDays, dateWords } from "../../src/finance/views/DateField";
import { describe, expect, it } from "vitest";
import type { FinanceEntry, SavingsGoal } from "../../src/finance/financeDoc";
import { entryFormState, entryFromForm, goalFormState, goalFromForm, monthsToGoal } from "../../src/finance/formRecords";
import { bumpReserve, goalMovedTo } from "../../src/finance/scenario";

const at = (day: string) => new Date(`${day}T12:00:00`).getTime();

describe("the item form's records", () => {
  const expense = (patch = {}) => ({
    ...entryFormState(null, { variant: "entry" }, at("2025-03-10")),
    name: " Dinner ",
    amountText: "90",
    ...patch,
  });

  it("saves a split expense as the user's share, and the full amount once split is off", () => {
    const split = entryFromForm(expense({ split: true, people: 3 }), null, "entry");
    expect(split).toMatchObject({
      merchant: "Dinner",
      amount: 30,
      split: { totalAmount: 90, people: 3, myShares: 1 },
      nextCharge: "2025-03-10",
      cadence: "once",
    });
    const whole = entryFromForm(expense({ split: false }), split, "entry");
    expect(whole.amount).toBe(90);
    expect(whole).not.toHaveProperty("split");
  });

  it("opens a split item with its total on the page and its share in a what-if", () => {
    const item: FinanceEntry = {
      id: "d",
      merchant: "Dinner",
      amount: 30,
      cadence: "once",
      nextCharge: "2025-03-10",
      category: "Food",
      split: { totalAmount: 90, people: 3, myShares: 1 },
    };
    expect(entryFormState(item, { variant: "entry" }).amountText).toBe("90");
    const draft = entryFormState(item, { variant: "whatif" });
    expect(draft.amountText).toBe("30");
    expect(entryFromForm(draft, item, "whatif").amount).toBe(30);
  });

  it("reads a weekly item as custom every week, and keeps counts at least 1", () => {
    const weekly: FinanceEntry = { id: "w", merchant: "Gym", amount: 10, cadence: "weekly", nextCharge: "2025-03-10", category: "Health" };
    const state = entryFormState(weekly, { variant: "entry" });
    expect(entryFromForm(state, weekly, "entry")).toMatchObject({ cadence: "custom", interval: 1, intervalUnit: "week" });
    const zero = entryFromForm({ ...state, intervalText: "0", end: "after", endCountText: "0" }, weekly, "entry");
    expect(zero).toMatchObject({ interval: 1, recurrenceEnd: { kind: "after", count: 1 } });
  });
});

describe("goals", () => {
  it("estimates the months and the target date from the contribution", () => {
    const state = { ...goalFormState(null), name: "Trip", targetText: "1000", savedText: "400", contributionText: "100" };
    expect(monthsToGoal(state)).toBe(6);
    expect(goalFromForm(state, null, at("2025-03-10")).targetDate).toBe("2025-09-10");
    expect(goalFromForm({ ...state, contributionText: "100", savedText: "900" }, null, at("2025-01-31")).targetDate).toBe("2025-02-28");
    expect(goalFromForm({ ...state, savedText: "900" }, null, at("2024-01-31")).targetDate).toBe("2024-02-29");
    const old = { targetDate: "2026-01-01" } as SavingsGoal;
    expect(goalFromForm({ ...state, contributionText: "0" }, old, at("2025-03-10")).targetDate).toBe("2026-01-01");
    expect(goalFromForm({ ...state, contributionText: "0" }, null, at("2025-03-10")).targetDate).toBe("2025-03-10");
  });

  it("moves a goal whose flag was dragged, in steps of 15 days", () => {
    const goal: SavingsGoal = {
      id: "g",
      name: "Trip",
      target: 1000,
      current: 400,
      monthlyContribution: 100,
      targetDate: "2025-09-10",
      color: "sage",
    };
    expect(goalMovedTo(goal, 40, at("2025-03-10"))).toMatchObject({ targetDate: "2025-04-24", monthlyContribution: 400 });
    expect(goalMovedTo(goal, -20, at("2025-03-10")).targetDate).toBe("2025-03-25");
  });

  it("bounds the reserve", () => {
    expect([bumpReserve(98, 5), bumpReserve(3, -5), bumpReserve(25, 5)]).toEqual([100, 0, 30]);
  });
});

describe("the date field", () => {
  it("starts its grid on the Monday on or before the first, six weeks long", () => {
    const days = calendarDays("2025-06");
    expect([days[0], days[6], days.length]).toEqual(["2025-05-26", "2025-06-01", 42]);
    expect(calendarDays("2025-09")[0]).toBe("2025-09-01");
  });

  it.each([
    ["2025-03-10", "Today"],
    ["2025-03-11", "Tomorrow"],
    ["2025-03-09", "Yesterday"],
    ["2025-03-14", "Friday"],
    ["2025-03-17", "Mar 17, 2025"],
  ])("names %s as %s seen from Monday March 10", (date, words) => {
    expect(dateWords(date, "2025-03-10")).toBe(words);
  });
});
