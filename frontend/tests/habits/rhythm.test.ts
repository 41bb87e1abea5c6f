import { describe, expect, it } from "vitest";
import {
  clearEntry,
  logHabitValue,
  makeHabit,
  normalizeHabit,
  setEntry,
  skipHabitDay,
  toggleHabitDay,
  type Habit,
} from "../../src/habits/habitRecord";
import {
  currentStreak,
  dayState,
  heatmapCells,
  habitRanking,
  keptStats,
  longestStreak,
  weekdayConsistency,
  weeklyConsistency,
} from "../../src/habits/rhythm";
import { addDays } from "../../src/tasks/calendarDays";
import { at, useZone, ZONES } from "../tasks/support";

/** A habit created on `created` (local midnight) with entries "date:status" or "date=value". */
function habit(created: string, marks: string[] = [], fields: Record<string, unknown> = {}): Habit {
  const entries: Record<string, unknown> = {};
  for (const mark of marks) {
    const [date, rest] = mark.split(/[:=]/);
    entries[date] = mark.includes("=") ? { value: Number(rest) } : { value: rest === "skipped" ? 0 : 1, status: rest };
  }
  return normalizeHabit({ id: "h", title: "Read", createdAt: at(created, "08:00"), updatedAt: 1, entries, ...fields });
}

describe("the habit record", () => {
  it("normalises schedules, reminders and entries", () => {
    const read = normalizeHabit({
      id: "h",
      kind: "quantity",
      target: -3,
      unit: "  pages ",
      timeOfDay: "noon",
      schedule: { kind: "weekdays", weekdays: [] },
      reminder: { enabled: "yes", time: "21:30" },
      entries: { "2024-05-01": { value: -2, status: "odd", note: " " }, nope: { value: 1 }, "2024-05-02": 3 },
      createdAt: "x",
    });
    expect(read).toMatchObject({
      kind: "quantity",
      target: 1,
      unit: "pages",
      timeOfDay: "anytime",
      schedule: { kind: "weekdays", weekdays: [1, 3, 5] },
      createdAt: 0,
    });
    expect(read.reminder).toEqual({ enabled: false, time: "21:30" });
    expect(read.entries).toEqual({ "2024-05-01": { date: "2024-05-01", value: 0 } });
    expect(normalizeHabit({ schedule: { kind: "perWeek", weeklyTarget: 9.4 } }).schedule).toEqual({ kind: "perWeek", weeklyTarget: 7 });
    expect(normalizeHabit({ schedule: { kind: "perWeek", weeklyTarget: "2" } }).schedule).toEqual({ kind: "perWeek", weeklyTarget: 3 });
    expect(normalizeHabit({ reminder: {} })).not.toHaveProperty("reminder");
  });

  it("logs amounts against the target", () => {
    const water = makeHabit({ kind: "quantity", target: 8 });
    const three = logHabitValue(water, "2024-05-01", 3, 10);
    expect(three.entries["2024-05-01"]).toEqual({ date: "2024-05-01", value: 3, status: "partial", completedAt: 10 });
    expect(logHabitValue(three, "2024-05-01", 8, 11).entries["2024-05-01"].status).toBe("done");
    expect(logHabitValue(three, "2024-05-01", 0, 12).entries).toEqual({});
    expect(logHabitValue(three, "2024-05-01", Number.NaN, 12).entries).toEqual({});
    expect(skipHabitDay(three, "2024-05-01", 13).entries["2024-05-01"]).toEqual({ date: "2024-05-01", value: 0, status: "skipped" });
  });

  it("toggles a day and keeps the note of an entry", () => {
    const walk = makeHabit({ title: "Walk" });
    const noted = setEntry(walk, "2024-05-01", { note: "park" }, 5);
    expect(noted.entries["2024-05-01"]).toEqual({ date: "2024-05-01", value: 1, status: "done", note: "park", completedAt: 5 });
    expect(toggleHabitDay(noted, "2024-05-01", 6).entries).toEqual({});
    expect(toggleHabitDay(walk, "2024-05-02", 6).entries["2024-05-02"].status).toBe("done");
    expect(clearEntry(walk, "2024-05-09")).toBe(walk);
  });
});

describe.each(ZONES)("rhythm rules, in %s", (tz) => {
  useZone(tz);

  it("gives a habit created today with nothing logged a streak of 0 and no missed day", () => {
    const fresh = habit("2024-03-31");
    expect(currentStreak(fresh, "2024-03-31")).toBe(0);
    expect(dayState(fresh, "2024-03-31", "2024-03-31")).toBe("todo");
    expect(dayState(fresh, "2024-03-30", "2024-03-31")).toBe("rest");
    expect(keptStats(fresh, "2024-03-01", "2024-03-31", "2024-03-31")).toEqual({ scheduled: 0, kept: 0, pct: 100 });
  });

  // Mon 2024-03-25 … Sun 2024-03-31 holds Rome's spring change; 2018-11-04 had no midnight in São Paulo.
  it.each([
    ["a skip pauses", ["2024-03-25:done", "2024-03-26:done", "2024-03-27:skipped", "2024-03-28:done"], "2024-03-28", 3],
    ["a miss resets", ["2024-03-25:done", "2024-03-26:done", "2024-03-28:done"], "2024-03-28", 1],
    ["today not yet done keeps it", ["2024-03-29:done", "2024-03-30:done"], "2024-03-31", 2],
    ["over the spring change", ["2024-03-30:done", "2024-03-31:done", "2024-04-01:partial"], "2024-04-01", 3],
    ["over a day without midnight", ["2018-11-03:done", "2018-11-04:done", "2018-11-05:done"], "2018-11-05", 3],
  ])("counts the current streak when %s", (_what, marks, today, expected) => {
    expect(currentStreak(habit("2018-01-01", marks), today)).toBe(expected);
  });

  it("counts rest days of a weekday schedule as neither kept nor missed", () => {
    const mwf = habit("2024-03-01", ["2024-03-25:done", "2024-03-27:done", "2024-03-29:done"], {
      schedule: { kind: "weekdays", weekdays: [1, 3, 5] },
    });
    expect(currentStreak(mwf, "2024-03-31")).toBe(3);
    expect(dayState(mwf, "2024-03-31", "2024-03-31")).toBe("rest");
    expect(longestStreak(mwf, "2024-03-31")).toBe(3);
  });

  it("paints the days before a habit existed as rest, not missed", () => {
    const cells = heatmapCells(habit("2024-03-27"), 1, "2024-03-28").map((c) => c.state);
    expect(cells).toEqual(["rest", "rest", "missed", "todo", "future", "future", "future"]);
  });

  it("treats every day of a per-week habit as scheduled", () => {
    const weekly = habit("2024-03-01", ["2024-03-29:done"], { schedule: { kind: "perWeek", weeklyTarget: 2 } });
    expect(dayState(weekly, "2024-03-28", "2024-03-31")).toBe("missed");
  });

  it("reads an entry of value 0 without status as done", () => {
    expect(dayState(habit("2024-03-01", ["2024-03-29=0"]), "2024-03-29", "2024-03-31")).toBe("done");
  });

  it("keeps the longest run, reset by a miss", () => {
    const marks = ["2024-03-20:done", "2024-03-21:done", "2024-03-22:done", "2024-03-24:done", "2024-03-25:skipped", "2024-03-26:done"];
    expect(longestStreak(habit("2024-03-01", marks), "2024-03-31")).toBe(3);
    expect(longestStreak(habit("2024-03-01"), "2024-03-31")).toBe(0);
  });

  it("counts kept days, weeks and weekdays", () => {
    const h = habit("2024-03-18", ["2024-03-25:done", "2024-03-26:partial", "2024-03-27:skipped", "2024-03-29:done"]);
    expect(keptStats(h, "2024-03-25", "2024-03-31", "2024-03-31")).toEqual({ scheduled: 5, kept: 3, pct: 60 });
    // Weeks before creation had nothing scheduled: 0 there, not 100.
    expect(weeklyConsistency([h], "2024-03-31", 3)).toEqual([0, 0, 60]);
    const byDay = weekdayConsistency([h], "2024-03-25", "2024-03-31");
    expect(byDay.map((d) => [d.weekday, d.pct])).toEqual([
      [1, 100],
      [2, 100],
      [3, 100],
      [4, 0],
      [5, 100],
      [6, 0],
      [0, 100],
    ]);
    const other = habit("2024-03-18", ["2024-03-25:done"]);
    expect(habitRanking([other, h], "2024-03-25", "2024-03-31", "2024-03-31").map((r) => r.pct)).toEqual([60, 17]);
  });

  it("draws the heatmap over the last n weeks, ending with the current week", () => {
    const h = habit("2024-01-01", ["2024-03-27:done"]);
    for (const weeks of [1, 4, 18]) {
      const cells = heatmapCells(h, weeks, "2024-03-28");
      expect(cells).toHaveLength(weeks * 7);
      expect(cells[0].iso).toBe(addDays("2024-03-25", -7 * (weeks - 1)));
      expect(cells.at(-1)!.iso).toBe("2024-03-31");
    }
    const last = heatmapCells(h, 1, "2024-03-28").map((c) => c.state);
    expect(last).toEqual(["missed", "missed", "done", "todo", "future", "future", "future"]);
  });
});
