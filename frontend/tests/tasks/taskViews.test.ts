import { describe, expect, it } from "vitest";
import { cleanTag } from "../../src/widgets/TagInput";
import { remindersChipText } from "../../src/tasks/views/chips/ReminderControls";
import { repeatPatch } from "../../src/tasks/views/chips/RepeatControls";
import { durationText, patchOf, whenChipText } from "../../src/tasks/views/chips/WhenPicker";
import { plannedText } from "../../src/tasks/views/DayGlance";
import { dropModeAt } from "../../src/tasks/views/useTaskNestDrag";
import { clampOffset, parseOffset } from "../../src/widgets/MovablePanel";
import { task } from "./support";

describe("the movable panel", () => {
  const base = { left: 300, top: 100, width: 600 };
  const win = { width: 1400, height: 900 };

  it("keeps 120 pixels of the panel in the window however far it is dragged", () => {
    expect(clampOffset({ x: 5000, y: 5000 }, base, win)).toEqual({ x: 1400 - 120 - 300, y: 900 - 120 - 100 });
    expect(clampOffset({ x: -5000, y: -5000 }, base, win)).toEqual({ x: 8 - 600 + 120 - 300, y: 8 - 100 });
    expect(clampOffset({ x: 10, y: 20 }, base, win)).toEqual({ x: 10, y: 20 });
  });

  it("reads a stored offset only when both numbers are finite", () => {
    expect(parseOffset('{"x":3,"y":-4}')).toEqual({ x: 3, y: -4 });
    expect(parseOffset('{"x":"3","y":1}')).toBeNull();
    expect(parseOffset("null")).toBeNull();
  });
});

describe("the form's chips", () => {
  it("gives a task that starts repeating weekly a start time and its weekday", () => {
    const patch = repeatPatch(task({ scheduledStart: "2024-05-01" }), { frequency: "weekly" });
    expect(patch.scheduledStart).toBe("2024-05-01T09:00");
    expect(patch.recurrence).toMatchObject({ frequency: "weekly", weekdays: [3], interval: 1, targetCount: 1 });
    expect(repeatPatch(task({ scheduledStart: "2024-01-31T07:30" }), { frequency: "monthly" }).recurrence?.monthDay).toBe(31);
  });

  it("keeps the estimate for all day, and schedules a time with its length", () => {
    const state = { date: "2024-05-01", start: 9 * 60, duration: 60, mode: "allDay" as const, month: "2024-05-01" };
    expect(patchOf(state)).toEqual({ scheduledStart: "2024-05-01" });
    expect(patchOf({ ...state, mode: "time", start: 23 * 60 + 59, duration: 5 })).toEqual({
      scheduledStart: "2024-05-01T23:45",
      estimatedMinutes: 15,
    });
    expect(patchOf({ ...state, date: null })).toEqual({ scheduledStart: undefined });
  });

  it("names the schedule on the chip, with days an end runs into", () => {
    expect(whenChipText(task({}))).toBe("Not scheduled");
    expect(whenChipText(task({ scheduledStart: "2024-05-01" }), "2024-05-01")).toBe("Today · all day");
    expect(whenChipText(task({ scheduledStart: "2024-05-02T23:00", estimatedMinutes: 120 }), "2024-05-01")).toBe(
      "Tomorrow · 23:00 → 01:00 +1d",
    );
    expect(durationText(1590)).toBe("1d 2h 30m");
  });

  it("summarises reminders", () => {
    expect(remindersChipText({ leadMinutes: null, escalateEveryMinutes: null, style: null })).toBe("Default reminders");
    expect(remindersChipText({ leadMinutes: [], escalateEveryMinutes: 0, style: null })).toBe("No lead reminders · no repeat");
    expect(remindersChipText({ leadMinutes: [60, 0], escalateEveryMinutes: 30, style: null })).toBe("1 hr, When due · repeat 30m");
  });
});

describe("small rules of the page", () => {
  it.each([
    [5, 100, true, "before"],
    [50, 100, true, "nest"],
    [90, 100, true, "after"],
    [5, 100, false, "nest"],
    [0, 0, true, "nest"],
  ] as const)("a drop %i pixels into a row of %i (reordering %s) means %s", (offset, height, reorder, mode) => {
    expect(dropModeAt(offset, height, reorder)).toBe(mode);
  });

  it("writes planned minutes and cleans typed labels", () => {
    expect([0, 45, 120, 135].map(plannedText)).toEqual(["0m", "45m", "2h", "2h 15m"]);
    expect(cleanTag("  #Home ")).toBe("home");
  });
});
