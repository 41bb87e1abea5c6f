import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import type { FinanceEntry } from "../../src/finance/financeDoc";
import { monthAmount, monthlyEquivalent, occurrencesBetween, stepDate } from "../../src/finance/recurrence";

const item = (patch: Partial<FinanceEntry>): FinanceEntry => ({
  id: "x",
  merchant: "Rent",
  amount: 10,
  cadence: "monthly",
  nextCharge: "2025-01-15",
  category: "Home",
  ...patch,
});

/** The n-th month/year step of a series, as Python's dateutil computes it. */
function dateutilSeries(first: string, monthsPerStep: number, count: number): string[] {
  const script = [
    "import sys, datetime",
    "from dateutil.relativedelta import relativedelta",
    "first = datetime.date.fromisoformat(sys.argv[1])",
    "step, count = int(sys.argv[2]), int(sys.argv[3])",
    "print(' '.join((first + relativedelta(months=step * n)).isoformat() for n in range(count)))",
  ].join("\n");
  return execFileSync("python3", ["-c", script, first, String(monthsPerStep), String(count)])
    .toString()
    .trim()
    .split(" ");
}

const dates = (entry: FinanceEntry, from: string, to: string) => occurrencesBetween(entry, from, to, "2025-01").map((o) => o.date);

describe("series steps", () => {
  it.each([
    ["monthly from Jan 31", item({ cadence: "monthly", nextCharge: "2025-01-31" }), 1],
    ["monthly from Jan 31 in a leap year", item({ cadence: "monthly", nextCharge: "2024-01-31" }), 1],
    ["monthly from Feb 29", item({ cadence: "monthly", nextCharge: "2024-02-29" }), 1],
    ["yearly from Feb 29", item({ cadence: "yearly", nextCharge: "2024-02-29" }), 12],
    ["every 2 months from Aug 31", item({ cadence: "custom", interval: 2, intervalUnit: "month", nextCharge: "2023-08-31" }), 2],
    ["every 3 years from Feb 29", item({ cadence: "custom", interval: 3, intervalUnit: "year", nextCharge: "2024-02-29" }), 36],
  ])("%s matches dateutil's relativedelta", (_, entry, monthsPerStep) => {
    const ours = Array.from({ length: 30 }, (_, n) => stepDate(entry.nextCharge, entry, n));
    expect(ours).toEqual(dateutilSeries(entry.nextCharge, monthsPerStep, 30));
  });

  it("returns to the 31st after shorter months", () => {
    expect(dates(item({ nextCharge: "2024-01-31" }), "2024-01-01", "2024-04-30")).toEqual([
      "2024-01-31",
      "2024-02-29",
      "2024-03-31",
      "2024-04-30",
    ]);
    expect(dates(item({ nextCharge: "2025-01-31" }), "2025-02-01", "2025-02-28")).toEqual(["2025-02-28"]);
  });

  it("steps weeks and days by the calendar across a clock change", () => {
    expect(dates(item({ cadence: "weekly", nextCharge: "2025-03-24" }), "2025-03-24", "2025-04-07")).toEqual([
      "2025-03-24",
      "2025-03-31",
      "2025-04-07",
    ]);
    expect(
      dates(item({ cadence: "custom", interval: 3, intervalUnit: "day", nextCharge: "2025-10-24" }), "2025-10-24", "2025-10-31"),
    ).toEqual(["2025-10-24", "2025-10-27", "2025-10-30"]);
  });
});

describe("ends and overrides", () => {
  it.each([
    [
      "after 3 with the second skipped",
      item({ recurrenceEnd: { kind: "after", count: 3 }, occurrenceOverrides: [{ occurrenceDate: "2025-02-15", skipped: true }] }),
      ["2025-01-15", "2025-03-15"],
    ],
    [
      "on May 15",
      item({ recurrenceEnd: { kind: "on", date: "2025-05-15" } }),
      ["2025-01-15", "2025-02-15", "2025-03-15", "2025-04-15", "2025-05-15"],
    ],
    ["paused", item({ paused: true }), []],
    ["not a date", item({ nextCharge: "soon" }), []],
  ])("%s", (_, entry, expected) => {
    expect(dates(entry, "2025-01-01", "2025-12-31")).toEqual(expected);
  });

  it("finds an occurrence moved into the range from just after it, under its series date", () => {
    const moved = item({
      nextCharge: "2025-01-31",
      occurrenceOverrides: [{ occurrenceDate: "2025-03-31", date: "2025-04-02", merchant: "  Late rent " }],
    });
    const april = occurrencesBetween(moved, "2025-04-01", "2025-04-30", "2025-04");
    expect(april.map((o) => [o.date, o.event.id, o.event.merchant])).toEqual([
      ["2025-04-02", "x:2025-03-31", "Late rent"],
      ["2025-04-30", "x:2025-04-30", "Rent"],
    ]);
    expect(dates(moved, "2025-03-01", "2025-03-31")).toEqual([]);
    const early = item({ nextCharge: "2025-01-10", occurrenceOverrides: [{ occurrenceDate: "2025-05-10", date: "2025-04-30" }] });
    expect(dates(early, "2025-04-01", "2025-04-30")).toEqual(["2025-04-10", "2025-04-30"]);
  });

  it("uses an override amount only when it is a magnitude, and signs expenses", () => {
    const entry = item({
      occurrenceOverrides: [
        { occurrenceDate: "2025-01-15", amount: -5 },
        { occurrenceDate: "2025-02-15", amount: 7 },
      ],
    });
    expect(occurrencesBetween(entry, "2025-01-01", "2025-02-28", "2025-01").map((o) => o.event.amount)).toEqual([-10, -7]);
    expect(occurrencesBetween(item({ kind: "income" }), "2025-01-01", "2025-01-31", "2025-01")[0].event.amount).toBe(10);
  });
});

describe("monthly figures", () => {
  it.each([
    ["weekly", item({ cadence: "weekly" }), 40],
    ["every 2 weeks", item({ cadence: "custom", interval: 2, intervalUnit: "week" }), 20],
    ["every 3 days", item({ cadence: "custom", interval: 3, intervalUnit: "day" }), (365.25 / 12 / 3) * 10],
    ["yearly", item({ cadence: "yearly", amount: 120 }), 10],
    ["every 2 years", item({ cadence: "custom", interval: 2, intervalUnit: "year", amount: 240 }), 10],
    ["one-off", item({ cadence: "once" }), 0],
    ["paused", item({ paused: true }), 0],
    ["unknown cadence", item({ cadence: "fortnightly" }), 10],
  ])("%s has its monthly equivalent", (_, entry, expected) => {
    expect(monthlyEquivalent(entry)).toBeCloseTo(expected, 6);
  });

  it("takes a variable item's actual for its own month only", () => {
    const variable = item({ amount: 100, variable: true, currentMonthActual: { month: "2025-03", amount: 130 } });
    expect(monthAmount(variable, "2025-03")).toBe(130);
    expect(monthAmount(variable, "2025-04")).toBe(100);
    expect(monthlyEquivalent(variable)).toBe(100);
    expect(occurrencesBetween(variable, "2025-03-01", "2025-03-31", "2025-03")[0].event.amount).toBe(-130);
  });

  it("counts a one-off only in its month, and an overridden month by its occurrences", () => {
    expect(monthAmount(item({ cadence: "once", nextCharge: "2025-04-20" }), "2025-03")).toBe(0);
    expect(monthAmount(item({ cadence: "once", nextCharge: "2025-04-20" }), "2025-04")).toBe(10);
    const skipped = item({ occurrenceOverrides: [{ occurrenceDate: "2025-03-15", skipped: true }] });
    expect(monthAmount(skipped, "2025-03")).toBe(0);
    expect(monthAmount(skipped, "2025-04")).toBe(10);
  });
});
