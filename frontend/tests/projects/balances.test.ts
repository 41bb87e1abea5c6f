import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { financeEntriesSummary, folderBalances, pairLabel, splitShares, type Participant } from "../../src/projects/balances";
import { normalizeFolderExpense, type FolderExpense } from "../../src/folders/folderRecords";

const people: Participant[] = [
  { id: "A", label: "You", isYou: true },
  { id: "B", label: "Bea", isYou: false },
  { id: "C", label: "Cal", isYou: false },
];
const expense = (fields: Record<string, unknown>): FolderExpense => normalizeFolderExpense({ id: "e", ...fields });
const owed = (expenses: FolderExpense[], participants = people) =>
  folderBalances(expenses, participants, "A").pairs.map((pair) => [pair.fromId, pair.toId, pair.amount]);

describe("folder balances", () => {
  it.each([
    [
      "90 paid by A, split equally",
      [{ amount: 90, paidBy: "A", split: { rule: "equally" } }],
      [
        ["B", "A", 30],
        ["C", "A", 30],
      ],
    ],
    [
      "the same as income",
      [{ amount: 90, paidBy: "A", split: { rule: "equally" }, kind: "income" }],
      [
        ["A", "B", 30],
        ["A", "C", 30],
      ],
    ],
    ["shares A 2, B 1 of 30", [{ amount: 30, paidBy: "A", split: { rule: "shares", shares: { A: 2, B: 1 } } }], [["B", "A", 10]]],
    ["exact B 50 of 40", [{ amount: 40, paidBy: "A", split: { rule: "exact", exact: { B: 50 } } }], [["B", "A", 50]]],
    [
      "two expenses that cancel",
      [
        { amount: 10, paidBy: "A", split: { rule: "exact", exact: { B: 10 } } },
        { amount: 10, paidBy: "B", split: { rule: "exact", exact: { A: 10 } } },
      ],
      [],
    ],
    ["a payer who is not a participant, not split", [{ amount: 50, paidBy: "Z" }], []],
  ])("%s", (_name, fields, pairs) => {
    expect(owed(fields.map(expense))).toEqual(pairs);
  });

  it("gives A +60 for the equal split and names the pairs from A's side", () => {
    const result = folderBalances([expense({ amount: 90, paidBy: "A", split: { rule: "equally" } })], people, "A");
    expect(result).toMatchObject({ total: 90, yourBalance: 60 });
    expect(pairLabel(result.pairs[0], people)).toBe("Bea owes you");
    expect(pairLabel({ fromId: "A", toId: "C", amount: 1 }, people)).toBe("You owe Cal");
    expect(pairLabel({ fromId: "B", toId: "X", amount: 1 }, people)).toBe("Bea owes Someone");
  });

  it("drops a debt that sums to less than half a cent", () => {
    const parts = [expense({ amount: 0.01, paidBy: "A", split: { rule: "exact", exact: {} } })];
    parts[0].split = { rule: "exact", exact: { B: 0.004 } };
    expect(owed(parts)).toEqual([]);
  });

  it("sums a split finance entry into the total, your share and what you are owed", () => {
    expect(financeEntriesSummary([{ id: "f", name: "Hotel", amount: 30, split: { totalAmount: 90, people: 3 } }], 2)).toEqual({
      total: 90,
      yourShare: 30,
      owedToYou: 60,
      entryCount: 1,
      splitCount: 1,
      privateCount: 2,
    });
  });
});

const ids = ["A", "B", "C", "D"];
const cents = fc.integer({ min: 1, max: 1_000_000 }).map((value) => value / 100);
const weights = fc.dictionary(fc.constantFrom(...ids), fc.integer({ min: 1, max: 50 }));
const arbitraryExpense = fc
  .record({
    amount: cents,
    paidBy: fc.constantFrom(...ids),
    rule: fc.constantFrom("equally", "shares", "exact", "none"),
    shares: weights,
    exact: fc.dictionary(fc.constantFrom(...ids), cents),
    income: fc.boolean(),
  })
  .map(({ amount, paidBy, rule, shares, exact, income }) =>
    expense({ amount, paidBy, split: { rule, shares, exact }, ...(income ? { kind: "income" } : {}) }),
  );

describe("split and balance properties", () => {
  it("every split gives out exactly the amount when the payer takes part", () => {
    fc.assert(
      fc.property(arbitraryExpense, fc.subarray(ids, { minLength: 1 }), (spent, participants) => {
        const payer = participants[0];
        const parts = splitShares({ ...spent, paidBy: payer }, participants, payer);
        const sum = [...parts.values()].reduce((total, part) => total + part, 0);
        expect(sum).toBeCloseTo(spent.amount, 6);
        expect([...parts.keys()].sort()).toEqual([...participants].sort());
      }),
    );
  });

  it("what everyone is owed and owes sums to zero, and matches what each paid less their part", () => {
    const participants = ids.map((id) => ({ id, label: id, isYou: id === "A" }));
    fc.assert(
      fc.property(fc.array(arbitraryExpense, { maxLength: 8 }), (expenses) => {
        const { pairs } = folderBalances(expenses, participants, "A");
        const net = new Map(ids.map((id) => [id, 0]));
        for (const pair of pairs) {
          net.set(pair.toId, net.get(pair.toId)! + pair.amount);
          net.set(pair.fromId, net.get(pair.fromId)! - pair.amount);
        }
        expect([...net.values()].reduce((total, value) => total + value, 0)).toBeCloseTo(0, 6);
        const expected = new Map(ids.map((id) => [id, 0]));
        for (const spent of expenses) {
          const sign = spent.kind === "income" ? -1 : 1;
          for (const [id, part] of splitShares(spent, ids, spent.paidBy!)) {
            if (id === spent.paidBy || part <= 0) continue;
            expected.set(spent.paidBy!, expected.get(spent.paidBy!)! + sign * part);
            expected.set(id, expected.get(id)! - sign * part);
          }
        }
        // Each pair is rounded to cents once, so a person's net drifts by at most half a cent per pair.
        for (const id of ids) expect(Math.abs(net.get(id)! - expected.get(id)!)).toBeLessThanOrEqual(0.005 * ids.length + 1e-9);
      }),
    );
  });
});
