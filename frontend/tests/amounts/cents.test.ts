import { describe, expect, it } from "vitest";
import { roundCents } from "../../src/amounts/cents";
import { savedAmount, entryFormState } from "../../src/finance/formRecords";
import { normalizeFolderExpense } from "../../src/folders/folderRecords";
import { folderBalances, type Participant } from "../../src/projects/balances";

describe("rounding to cents", () => {
  it.each([
    [0.125, 0.13],
    [-0.125, -0.13],
    [0.145, 0.15],
    [-0.145, -0.15],
    [1.005, 1.01],
    [0.29 / 2, 0.15],
    [0.25 / 2, 0.13],
    [2.675, 2.68],
    [0.124999, 0.12],
    [-0.004, 0],
    [0, 0],
    [1e9 + 0.005, 1e9 + 0.01],
  ])("rounds %d to %d", (value, expected) => {
    expect(roundCents(value)).toBe(expected);
    expect(Object.is(roundCents(value), -0)).toBe(false);
  });

  it("rounds every exact half-cent share of an amount split in two up to the next cent, either sign", () => {
    const wrong: number[] = [];
    for (let cents = 1; cents <= 100_000; cents += 2) {
      const share = cents / 100 / 2;
      const inCents = (value: number) => Math.round(roundCents(value) * 100);
      if (inCents(share) !== (cents + 1) / 2 || inCents(-share) !== -(cents + 1) / 2) wrong.push(cents);
    }
    expect(wrong).toEqual([]);
  });

  it("rounds amounts already on whole cents to themselves", () => {
    for (let cents = -100_000; cents <= 100_000; cents += 7) expect(Math.round(roundCents(cents / 100) * 100)).toBe(cents);
  });
});

describe("half-cent ties where amounts are rounded", () => {
  const people: Participant[] = [
    { id: "A", label: "You", isYou: true },
    { id: "B", label: "Bea", isYou: false },
  ];

  it("owes the half-cent share of an equal split rounded up", () => {
    for (const [amount, share] of [
      [0.29, 0.15],
      [0.25, 0.13],
      [10.01, 5.01],
    ]) {
      const expense = normalizeFolderExpense({ id: "e", amount, paidBy: "A", split: { rule: "equally" } });
      expect(folderBalances([expense], people, "A").pairs).toEqual([{ fromId: "B", toId: "A", amount: share }]);
    }
  });

  it("saves the half-cent share of a split expense rounded up", () => {
    const state = {
      ...entryFormState(null, { variant: "entry", participants: 2 }),
      kind: "expense" as const,
      split: true,
      people: 2,
      amountText: "0.29",
    };
    expect(savedAmount(state, "entry")).toBe(0.15);
  });
});
