import { describe, expect, it } from "vitest";
import {
  completeOccurrencePatch,
  expandOccurrences,
  missedDates,
  moveOccurrencePatch,
  nextOccurrence,
  occurrenceOf,
  occursOn,
  periodProgress,
  recurrenceLabel,
  recurrenceSummary,
  reopenOccurrencePatch,
  skipOccurrencePatch,
  splitSeries,
  toggleTaskCompletion,
} from "../../src/tasks/recurrence";
import { addDays, daysBetween } from "../../src/tasks/calendarDays";
import { normalizeRecurrence } from "../../src/tasks/recurrenceRecord";
import type { Task } from "../../src/tasks/taskRecord";
import { task, useZone, ZONES } from "./support";

const rule = (fields: Record<string, unknown>) => normalizeRecurrence(fields);
const series = (start: string, recurrence: Record<string, unknown>, fields: Record<string, unknown> = {}): Task =>
  task({ scheduledStart: start, recurrence, ...fields });
const apply = (t: Task, patch: Partial<Task>): Task => ({ ...t, ...patch });

describe("the recurrence record", () => {
  it("normalises every field", () => {
    expect(
      rule({
        frequency: "hourly",
        interval: 0,
        weekdays: [3, "1", 9, 1.5, 3],
        monthDay: 32,
        targetCount: "2.7",
        completions: [{ date: "2024-05-01", completedAt: "x" }, { date: "May" }],
        until: "never",
        excludedDates: ["2024-05-03", "2024-05-02", "2024-05-03", 4],
      }),
    ).toEqual({
      frequency: "weekly",
      interval: 1,
      weekdays: [1, 3],
      targetCount: 2,
      completions: [{ date: "2024-05-01", completedAt: 0 }],
      until: null,
      excludedDates: ["2024-05-02", "2024-05-03"],
    });
    expect(rule({ weekdays: [] }).weekdays).toBeUndefined();
  });

  it.each([
    [{ frequency: "daily" }, "every day"],
    [{ frequency: "weekly", interval: 2, targetCount: 2, weekdays: [1, 4] }, "2x every 2 weeks on Mon, Thu"],
    [{ frequency: "monthly", monthDay: 15 }, "every month on day 15"],
    [{ frequency: "yearly", interval: 3 }, "every 3 years"],
  ])("labels %j as %s", (fields, label) => {
    expect(recurrenceLabel(rule(fields))).toBe(label);
  });
});

for (const zone of ZONES) {
  describe(`occurrences in ${zone}`, () => {
    useZone(zone);

    const occurs = (anchor: string, fields: Record<string, unknown>, days: string[]) =>
      days.filter((day) => occursOn(rule(fields), anchor, day));

    it.each([
      [
        "every other week on Monday and Wednesday",
        "2024-05-01",
        { frequency: "weekly", interval: 2, weekdays: [1, 3] },
        ["2024-05-01", "2024-05-06", "2024-05-08", "2024-05-13", "2024-05-15", "2024-04-29"],
        ["2024-05-01", "2024-05-13", "2024-05-15"],
      ],
      [
        "monthly on the 31st skips short months",
        "2024-01-31",
        { frequency: "monthly" },
        ["2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31", "2024-06-30", "2024-09-30", "2024-11-30", "2024-12-31"],
        ["2024-03-31", "2024-05-31", "2024-12-31"],
      ],
      ["yearly on 29 February", "2024-02-29", { frequency: "yearly" }, ["2025-02-28", "2025-03-01", "2028-02-29"], ["2028-02-29"]],
      [
        "daily until, with an excluded date",
        "2024-05-08",
        { frequency: "daily", until: "2024-05-10", excludedDates: ["2024-05-09"] },
        ["2024-05-07", "2024-05-08", "2024-05-09", "2024-05-10", "2024-05-11"],
        ["2024-05-08", "2024-05-10"],
      ],
      [
        "every second day across Rome's spring change",
        "2024-03-29",
        { frequency: "daily", interval: 2 },
        ["2024-03-30", "2024-03-31", "2024-04-01", "2024-04-02"],
        ["2024-03-31", "2024-04-02"],
      ],
      [
        "weekly across São Paulo's midnight that did not exist",
        "2018-10-28",
        { frequency: "weekly" },
        ["2018-11-03", "2018-11-04", "2018-11-05", "2018-11-11"],
        ["2018-11-04", "2018-11-11"],
      ],
      [
        "every second week counted from the anchor's Monday across Rome's autumn change",
        "2024-10-20",
        { frequency: "weekly", interval: 2 },
        ["2024-10-27", "2024-11-03"],
        ["2024-11-03"],
      ],
    ])("%s", (_name, anchor, fields, days, expected) => {
      expect(occurs(anchor, fields, days)).toEqual(expected);
    });

    it("expands series into occurrences in a range, skipping done series and completed days", () => {
      const daily = series("2024-03-30T09:00", { frequency: "daily", completions: [{ date: "2024-03-31", completedAt: 1 }] });
      const shown = expandOccurrences(
        [daily, task({ id: "one", scheduledStart: "2024-04-01" }), task({ id: "undated" })],
        "2024-03-31",
        "2024-04-01",
      );
      expect(shown.map((t) => `${t.id}:${t.scheduledStart}`)).toEqual(["t1:2024-04-01T09:00", "one:2024-04-01"]);
      expect(shown[0]).toMatchObject({ occurrenceDate: "2024-04-01", seriesScheduledStart: "2024-03-30T09:00" });
      expect(expandOccurrences([daily], "2024-03-31", "2024-03-31", { includeCompleted: true })).toHaveLength(1);
      expect(expandOccurrences([{ ...daily, status: "done" }], "2024-03-30", "2024-04-30")).toEqual([]);
    });

    it("finds the next occurrence from a month end", () => {
      expect(nextOccurrence(series("2024-01-31", { frequency: "monthly" }), "2024-02-01")).toBe("2024-03-31");
      expect(nextOccurrence(task({}), "2024-02-01")).toBeNull();
    });
  });
}

describe("completing, reopening and skipping", () => {
  const weekly = series("2024-05-06", { frequency: "weekly", weekdays: [1, 3, 5], targetCount: 3 });

  it("keeps one completion per date and counts the period", () => {
    let t = apply(weekly, completeOccurrencePatch(weekly, "2024-05-06", 10));
    t = apply(t, completeOccurrencePatch(t, "2024-05-06", 20));
    expect(t.recurrence!.completions).toEqual([{ date: "2024-05-06", completedAt: 10 }]);
    t = apply(t, completeOccurrencePatch(t, "2024-05-08", 30));
    expect(periodProgress(t, "2024-05-10")).toEqual({ periodKey: "2024-05-06", count: 2, targetCount: 3, complete: false });
    t = apply(t, completeOccurrencePatch(t, "2024-05-10", 40));
    expect(periodProgress(t, "2024-05-12")?.complete).toBe(true);
    expect(periodProgress(t, "2024-05-13")?.count).toBe(0);
    t = apply(t, reopenOccurrencePatch(t, "2024-05-08"));
    expect(t.recurrence!.completions.map((c) => c.date)).toEqual(["2024-05-06", "2024-05-10"]);
    t = apply(t, skipOccurrencePatch(t, "2024-05-10"));
    expect(t.recurrence).toMatchObject({ excludedDates: ["2024-05-10"], completions: [{ date: "2024-05-06", completedAt: 10 }] });
  });

  it("toggles the occurrence of a repeating task and the status of any other", () => {
    const occurrence = occurrenceOf(weekly, "2024-05-08");
    const done = apply(occurrence, toggleTaskCompletion(occurrence, 5));
    expect(done.recurrence!.completions).toEqual([{ date: "2024-05-08", completedAt: 5 }]);
    expect(apply(done, toggleTaskCompletion(done)).recurrence!.completions).toEqual([]);
    expect(toggleTaskCompletion(task({ status: "in_progress" }))).toEqual({ status: "done" });
    expect(toggleTaskCompletion(task({ status: "done" }))).toEqual({ status: "todo" });
    expect(completeOccurrencePatch(task({}))).toEqual({ status: "done" });
    expect(skipOccurrencePatch(task({}))).toEqual({});
  });

  it("summarises misses and the last completion", () => {
    const daily = series("2024-05-01", {
      frequency: "daily",
      completions: [
        { date: "2024-05-02", completedAt: 9 },
        { date: "2024-05-01", completedAt: 9 },
      ],
    });
    expect(missedDates(daily, "2024-05-04")).toEqual(["2024-05-03"]);
    expect(recurrenceSummary(daily, "2024-05-04")).toMatchObject({
      anchorDate: "2024-05-01",
      completedCount: 2,
      missedCount: 1,
      currentComplete: false,
      currentPeriodKey: "2024-05-04",
      lastCompletedOccurrenceDate: "2024-05-02",
    });
  });
});

describe("moving and splitting a series", () => {
  it.each([
    [
      "a weekly Tuesday to Wednesday",
      series("2024-05-07T09:00", { frequency: "weekly", weekdays: [2, 4] }),
      "2024-05-14",
      "2024-05-15T09:00",
      { scheduledStart: "2024-05-07T09:00", weekdays: [3, 4] },
    ],
    [
      "a daily series two days on",
      series("2024-05-01T09:00", { frequency: "daily" }),
      "2024-05-10",
      "2024-05-12T09:00",
      { scheduledStart: "2024-05-03T09:00" },
    ],
    [
      "a time alone re-times the series",
      series("2024-05-01T09:00", { frequency: "daily" }),
      "2024-05-10",
      "2024-05-10T10:00",
      { scheduledStart: "2024-05-01T10:00" },
    ],
    [
      "a monthly series to another day",
      series("2024-01-31", { frequency: "monthly" }),
      "2024-03-31",
      "2024-03-30",
      { scheduledStart: "2024-01-31", monthDay: 30 },
    ],
    [
      "earlier than the series start",
      series("2024-05-10", { frequency: "daily" }),
      "2024-05-10",
      "2024-05-08",
      { scheduledStart: "2024-05-08" },
    ],
  ])("%s", (_name, t, date, newStart, expected) => {
    const patch = moveOccurrencePatch(occurrenceOf(t, date), { scheduledStart: newStart });
    expect(patch.scheduledStart).toBe(expected.scheduledStart);
    if ("weekdays" in expected) expect(patch.recurrence?.weekdays).toEqual(expected.weekdays);
    if ("monthDay" in expected) expect(patch.recurrence?.monthDay).toBe(expected.monthDay);
  });

  it("splits from a later date and not from the first", () => {
    const t = series(
      "2024-05-01T08:30",
      {
        frequency: "daily",
        completions: [
          { date: "2024-05-02", completedAt: 1 },
          { date: "2024-05-20", completedAt: 2 },
        ],
        excludedDates: ["2024-05-03", "2024-05-21"],
      },
      { tags: ["x"], reminders: { leadMinutes: [5] } },
    );
    expect(splitSeries(t, "2024-05-01")).toBeNull();
    const split = splitSeries(occurrenceOf(t, "2024-05-10"), "2024-05-10")!;
    expect(split.originalPatch.recurrence).toMatchObject({
      until: "2024-05-09",
      excludedDates: ["2024-05-03"],
      completions: [{ date: "2024-05-02", completedAt: 1 }],
    });
    expect(split.futureTask).toMatchObject({ scheduledStart: "2024-05-10T08:30", tags: ["x"], reminders: { leadMinutes: [5] } });
    expect(split.futureTask.recurrence).toMatchObject({
      excludedDates: ["2024-05-21"],
      completions: [{ date: "2024-05-20", completedAt: 2 }],
    });
    expect(split.futureTask.id).not.toBe(t.id);
  });

  const datesOf = (tasks: Task[], first: string, last: string) =>
    expandOccurrences(tasks, first, last, { includeCompleted: true }).map((o) => o.occurrenceDate);

  it.each([
    ["daily every 3 days", "2024-01-31", "2024-09-30", { frequency: "daily", interval: 3 }],
    ["weekly on Mon and Wed every 2 weeks", "2024-05-01", "2025-06-30", { frequency: "weekly", interval: 2, weekdays: [1, 3] }],
    ["weekly on the start's weekday", "2024-02-29", "2025-06-30", { frequency: "weekly" }],
    ["monthly on the 31st", "2024-01-31", "2027-12-31", { frequency: "monthly" }],
    ["monthly every 2 months on the 15th", "2024-01-10", "2028-12-31", { frequency: "monthly", interval: 2, monthDay: 15 }],
    ["yearly on 29 February", "2024-02-29", "2060-12-31", { frequency: "yearly" }],
  ])("a split at any occurrence of %s, with or without an end, occurs on exactly the series' days", (_name, start, last, fields) => {
    const days = daysBetween(start, last)!;
    for (const until of [null, addDays(start, Math.floor((days * 2) / 3))]) {
      const whole = series(`${start}T09:00`, { ...fields, until, excludedDates: [addDays(start, 63), addDays(start, 366)] });
      const expected = datesOf([whole], start, last);
      expect(expected.length).toBeGreaterThan(4);
      for (const from of expected.slice(1)) {
        const split = splitSeries(occurrenceOf(whole, from!), from!)!;
        const parts = datesOf([apply(whole, split.originalPatch), split.futureTask], start, last).sort();
        expect(parts, `${until ?? "no end"}, split at ${from}`).toEqual(expected);
      }
    }
  });
});
