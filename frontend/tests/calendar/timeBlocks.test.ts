import { describe, expect, it } from "vitest";
import { layoutTimedBlocks, monthGridDates, tasksForRange, tasksOfDay } from "../../src/calendar/calendarRange";
import {
  blockOn,
  calendarBlock,
  clipToDay,
  isMultiDay,
  moveTaskTo,
  multiDayLanes,
  overloadWarnings,
  taskSpan,
} from "../../src/calendar/timeBlocks";
import { at, task, useZone, ZONES } from "../tasks/support";

const timed = (id: string, start: string, minutes: number | null, fields: Record<string, unknown> = {}) =>
  task({ id, title: id, scheduledStart: start, estimatedMinutes: minutes, ...fields });

describe.each(ZONES)("time blocks, in %s", (tz) => {
  useZone(tz);

  it("splits a task over midnight into its two days, across a clock change too", () => {
    for (const [start, next] of [
      ["2024-05-01", "2024-05-02"],
      ["2024-03-30", "2024-03-31"],
      ["2024-10-26", "2024-10-27"],
      ["2018-11-03", "2018-11-04"],
    ]) {
      const late = timed("late", `${start}T22:00`, 180);
      expect(taskSpan(late)).toEqual({ startDate: start, startMinutes: 1320, durationMinutes: 180, endMinutes: 1500, spanDays: 2 });
      expect(blockOn(late, start)).toMatchObject({
        startTime: "22:00",
        endTime: "24:00",
        continuesBefore: false,
        continuesAfter: true,
        isFirst: true,
        isLast: false,
      });
      expect(blockOn(late, next)).toMatchObject({
        startTime: "00:00",
        endTime: "01:00",
        continuesBefore: true,
        continuesAfter: false,
        isLast: true,
      });
      expect(blockOn(late, "2024-06-01")).toBeNull();
      expect(isMultiDay(late)).toBe(false);
    }
  });

  it("leaves a task of three days or more to the multi-day lanes", () => {
    const long = timed("long", "2024-05-01T20:00", 2000);
    expect(taskSpan(long)?.spanDays).toBe(3);
    expect(isMultiDay(long)).toBe(true);
    expect(calendarBlock(long, "2024-05-01")).toBeNull();
    expect(calendarBlock(timed("plain", "2024-05-01", 60), "2024-05-01")).toBeNull();
  });

  it("describes a calendar block with its source and fingerprint", () => {
    const fixed = timed("x", "2024-05-01T09:00", null, {
      title: "  Write   The Plan ",
      scheduleFlexibility: "fixed",
      energyLevel: "high",
      updatedAt: 7,
    });
    expect(calendarBlock(fixed, "2024-05-01")).toEqual({
      date: "2024-05-01",
      startTime: "09:00",
      endTime: "09:30",
      source: "manual",
      energyLevel: "high",
      durationMinutes: 30,
      titleFingerprint: "write the plan",
      updatedAt: 7,
      continuesBefore: false,
      continuesAfter: false,
    });
  });

  it.each([
    ["2024-05-01", 1500, 30, "2024-05-02T01:00", 30],
    ["2024-03-30", 1440 + 150, 10, "2024-03-31T02:30", 15],
    ["2018-11-03", 1440 + 15, 50_000, "2018-11-04T00:15", 43_200],
    ["2024-05-01", -60, 60, "2024-04-30T23:00", 60],
  ])("moveTaskTo(%s, %i) places it at %s, fixed", (date, minutes, duration, start, estimate) => {
    expect(moveTaskTo(date, minutes, duration)).toEqual({
      scheduledStart: start,
      estimatedMinutes: estimate,
      scheduleFlexibility: "fixed",
    });
  });

  it("clips an interval to a day", () => {
    expect(clipToDay("2024-05-01", 1300, 3000, "2024-05-02")).toEqual({
      startMinutes: 0,
      endMinutes: 1440,
      continuesBefore: true,
      continuesAfter: true,
    });
    expect(clipToDay("2024-05-01", 1300, 1440, "2024-05-02")).toBeNull();
  });

  it("puts multi-day tasks in lanes over the visible dates", () => {
    const dates = ["2024-05-06", "2024-05-07", "2024-05-08", "2024-05-09", "2024-05-10", "2024-05-11", "2024-05-12"];
    const a = timed("a", "2024-05-04T10:00", 4 * 1440);
    const b = timed("b", "2024-05-08T10:00", 3 * 1440);
    const c = timed("c", "2024-05-09T08:00", 2 * 1440 + 100);
    const outside = timed("out", "2024-05-13T10:00", 5 * 1440);
    const { items, laneCount } = multiDayLanes([b, c, outside, a], dates);
    expect(items.map((i) => [i.task.id, i.startIndex, i.endIndex, i.continuesBefore, i.continuesAfter, i.lane])).toEqual([
      ["a", 0, 2, true, false, 0],
      ["b", 2, 5, false, false, 1],
      ["c", 3, 5, false, false, 0],
    ]);
    expect(laneCount).toBe(2);
    expect(multiDayLanes([a], [])).toEqual({ items: [], laneCount: 0 });
  });

  it("warns of the earliest window with more than two demanding blocks", () => {
    const high = (id: string, time: string, fields: Record<string, unknown> = {}) =>
      timed(id, `2024-05-01T${time}`, 30, { energyLevel: "high", ...fields });
    const three = [high("one", "09:00"), high("two", "09:30"), high("three", "10:00")];
    expect(overloadWarnings(three, "2024-05-01")).toEqual([
      { date: "2024-05-01", startTime: "08:30", endTime: "10:30", count: 3, taskTitles: ["one", "two", "three"] },
    ]);
    expect(overloadWarnings([...three.slice(0, 2), high("done", "10:00", { status: "done" })], "2024-05-01")).toEqual([]);
    expect(overloadWarnings([...three.slice(0, 2), high("low", "10:00", { energyLevel: "low" })], "2024-05-01")).toEqual([]);
  });
});

describe("the calendar grid", () => {
  it("shares a cluster's width between its lanes; a block apart takes the full width", () => {
    const round = (n: number) => Math.round(n * 100) / 100;
    const positions = layoutTimedBlocks([
      { startMinutes: 540, endMinutes: 600 },
      { startMinutes: 570, endMinutes: 660 },
      { startMinutes: 630, endMinutes: 690 },
      { startMinutes: 720, endMinutes: 725 },
    ]).map((p) => [round(p.left), round(p.width)]);
    expect(positions).toEqual([
      [0, 50],
      [50, 50],
      [0, 50],
      [0, 100],
    ]);
    expect(layoutTimedBlocks([{ startMinutes: 720, endMinutes: 725 }])[0].height).toBeCloseTo((15 / 1440) * 100);
  });

  describe.each(ZONES)("the tasks of a range, in %s", (tz) => {
    useZone(tz);

    it("lays a month out in 42 days from the Monday on or before the 1st", () => {
      for (const [anchor, first, last] of [
        ["2026-02-14", "2026-01-26", "2026-03-08"],
        ["2024-03-31", "2024-02-26", "2024-04-07"],
        ["2018-11-04", "2018-10-29", "2018-12-09"],
      ]) {
        const dates = monthGridDates(anchor);
        expect([dates.length, dates[0], dates[41]]).toEqual([42, first, last]);
        expect(new Set(dates).size).toBe(42);
      }
    });

    it("counts on a day the tasks dated then and those whose block runs into it", () => {
      const late = task({ id: "late", scheduledStart: "2024-03-30T23:00", estimatedMinutes: 120 });
      const dated = task({ id: "dated", scheduledStart: "2024-03-31" });
      expect(tasksOfDay([late, dated], "2024-03-31").map((t) => t.id)).toEqual(["late", "dated"]);
      expect(tasksOfDay([late, dated], "2024-04-01").map((t) => t.id)).toEqual([]);
    });

    it("holds occurrences with completed ones, single tasks of the range, and what is overdue when today is in it", () => {
      const daily = task({
        id: "daily",
        scheduledStart: "2024-03-30",
        recurrence: { frequency: "daily", completions: [{ date: "2024-03-31", completedAt: 1 }] },
      });
      const single = task({ id: "single", scheduledStart: "2024-04-01T09:00" });
      const late = task({ id: "late", scheduledStart: "2024-03-20" });
      const now = at("2024-03-31", "12:00");
      const ids = (first: string, last: string, today: string) =>
        tasksForRange([daily, single, late], first, last, today, now).map((t) => `${t.id}@${t.occurrenceDate ?? t.scheduledStart}`);
      expect(ids("2024-03-31", "2024-04-01", "2024-03-31")).toEqual([
        "daily@2024-03-31",
        "daily@2024-04-01",
        "single@2024-04-01T09:00",
        "late@2024-03-20",
      ]);
      expect(ids("2024-04-01", "2024-04-01", "2024-03-31")).toEqual(["daily@2024-04-01", "single@2024-04-01T09:00"]);
    });
  });
});
