import { describe, expect, it } from "vitest";
import { addDays, daysBetween, weekdayOf } from "../../src/tasks/calendarDays";
import { canonicalSchedule, parseSchedule } from "../../src/tasks/schedule";
import {
  compareBySchedule,
  dayOffset,
  deadlineLabel,
  isOverdue,
  makeTask,
  normalizeTask,
  normalizeTasks,
  serializeTaskForSave,
  shareLabel,
  taskDeadline,
} from "../../src/tasks/taskRecord";
import { at, task, useZone, ZONES } from "./support";

describe("normalising a task", () => {
  it.each([
    ["scheduledStart at 24:00", { scheduledStart: "2024-05-31T24:00" }, "2024-06-01T00:00"],
    ["seconds and fraction", { scheduledStart: "2024-05-31T09:30:15.250" }, "2024-05-31T09:30"],
    ["scheduleDate", { scheduleDate: "2024-05-01" }, "2024-05-01"],
    ["dueDate with a time that is not HH:MM", { dueDate: "2024-05-01", dueTime: "9:30" }, "2024-05-01"],
    ["dueDate with dueTime", { dueDate: "2024-05-01", dueTime: "09:30" }, "2024-05-01T09:30"],
    ["an unreadable start falls through", { scheduledStart: "soon", scheduleDate: "2024-05-03" }, "2024-05-03"],
    [
      "the earliest block",
      { scheduledBlocksByDate: { "2024-05-02": { startTime: "10:00" }, "2024-05-01": { startTime: "14:00" }, x: { startTime: "08:00" } } },
      "2024-05-01T14:00",
    ],
    ["nothing readable", { scheduledStart: "2024-5-1" }, undefined],
  ])("%s", (_name, fields, expected) => {
    expect(task(fields).scheduledStart).toBe(expected);
  });

  it("clamps and drops malformed fields", () => {
    const cases: [unknown, number | null][] = [
      [3, 5],
      [100_000, 43_200],
      ["", null],
      [null, null],
      ["45", 45],
      ["abc", null],
      [29.6, 30],
    ];
    for (const [input, expected] of cases) expect(task({ estimatedMinutes: input }).estimatedMinutes).toBe(expected);
    const odd = normalizeTask({
      id: 7,
      status: "later",
      energyLevel: "huge",
      tags: ["a", 2],
      createdAt: Infinity,
      categoryId: "  ",
      parentId: " p1 ",
    });
    expect(odd).toMatchObject({ id: "", status: "todo", energyLevel: "medium", tags: ["a"], createdAt: 0, parentId: "p1" });
    expect(odd.categoryId).toBeUndefined();
    expect(normalizeTask(null).title).toBe("");
  });

  it("normalises reminders", () => {
    const reminders = task({
      reminders: { leadMinutes: [15, "15", 0, -5, 2000, null, ""], style: "loud", escalateEveryMinutes: "x" },
    }).reminders;
    expect(reminders).toEqual({ leadMinutes: [1440, 15, 0], escalateEveryMinutes: 0, style: null });
    expect(task({ reminders: { leadMinutes: "15" } }).reminders?.leadMinutes).toBeNull();
    expect(task({ reminders: [] }).reminders).toBeUndefined();
  });

  it("sends the save form without the fields of occurrences", () => {
    const occurrence = task({
      occurrenceDate: "2024-05-02",
      seriesScheduledStart: "2024-05-01T09:00",
      allowedInBlockingZones: true,
      recurrence: { frequency: "daily" },
    });
    const form = serializeTaskForSave(occurrence);
    expect(Object.keys(form)).toEqual([
      "id",
      "title",
      "description",
      "status",
      "energyLevel",
      "scheduleFlexibility",
      "recurrence",
      "createdAt",
      "updatedAt",
      "tags",
    ]);
  });

  it("makes new tasks with an id and the defaults", () => {
    const made = makeTask({ title: "Call" });
    expect(made.id).not.toBe("");
    expect(made).toMatchObject({ title: "Call", status: "todo", energyLevel: "medium", estimatedMinutes: null, tags: [] });
  });

  it("labels sharing", () => {
    const owner = { id: "u", email: "ada@example.test", displayName: " " };
    expect(shareLabel(task({ share: { id: "s", role: "editor", owner } }))).toBe("Shared by ada@example.test");
    const person = (n: number, extra: object) => ({ shareId: `s${n}`, userId: `u${n}`, email: `p${n}@example.test`, ...extra });
    expect(shareLabel(task({ sharedWith: [person(1, { status: "pending" })] }))).toBe("Share pending");
    expect(shareLabel(task({ sharedWith: [person(1, { status: "accepted", displayName: "Bo" })] }))).toBe("Shared with Bo");
    expect(shareLabel(task({ sharedWith: [person(1, { status: "accepted" }), person(2, { status: "accepted" })] }))).toBe(
      "Shared with 2 people",
    );
    // Entries without their ids are not participants at all.
    expect(shareLabel(task({ sharedWith: [{ status: "accepted", displayName: "Bo" }] }))).toBeNull();
    expect(shareLabel(task({}))).toBeNull();
  });
});

const DEFAULTS = {
  description: "",
  status: "todo",
  energyLevel: "medium",
  estimatedMinutes: null,
  scheduleFlexibility: "flexible",
  tags: [],
};
const owner = { id: "u1", email: "ada@example.test", displayName: "Ada" };
const participant = { shareId: "s2", userId: "u2", email: "bo@example.test", displayName: "Bo", role: "editor", status: "accepted" };

// A record whose every field is already as a task holds it.
const WELL_FORMED = {
  id: "t2",
  title: "Plan",
  description: "Notes",
  status: "in_progress",
  categoryId: "c1",
  parentId: "t1",
  energyLevel: "high",
  estimatedMinutes: 30,
  scheduledStart: "2024-05-01T09:30",
  scheduleFlexibility: "fixed",
  recurrence: {
    frequency: "daily",
    interval: 2,
    targetCount: 1,
    completions: [{ date: "2024-05-01", completedAt: 5 }],
    until: null,
    excludedDates: [],
  },
  reminders: { leadMinutes: [15, 0], escalateEveryMinutes: null, style: "alarm" },
  occurrenceDate: "2024-05-02",
  seriesScheduledStart: "2024-05-01T09:30",
  allowedInBlockingZones: true,
  autoCompleteOnEnd: true,
  createdAt: 1,
  updatedAt: 2,
  tags: ["a", "b"],
  ownerId: "u1",
  share: { id: "s1", role: "viewer", owner },
  sharedWith: [participant],
};

// Records as the native side or another window hands them over, and the task each becomes.
const RECORDS: [string, Record<string, unknown>, Record<string, unknown>][] = [
  [
    "the fewest fields",
    { id: "t1", title: "Call", createdAt: 1, updatedAt: 2 },
    { id: "t1", title: "Call", createdAt: 1, updatedAt: 2, ...DEFAULTS },
  ],
  ["every field already right", WELL_FORMED, WELL_FORMED],
  [
    "values of the wrong kind",
    {
      id: 7,
      title: null,
      description: ["x"],
      status: "later",
      energyLevel: "huge",
      estimatedMinutes: "45",
      scheduleFlexibility: "rigid",
      createdAt: "12",
      updatedAt: true,
      tags: ["a", 2, null, "b"],
    },
    { ...DEFAULTS, id: "", title: "", estimatedMinutes: 45, createdAt: 12, updatedAt: 0, tags: ["a", "b"] },
  ],
  [
    "optional fields that do not hold",
    {
      id: "t3",
      title: "Odd",
      createdAt: 1,
      updatedAt: 1,
      tags: "a",
      categoryId: "  ",
      parentId: " p1 ",
      scheduledStart: "soon",
      recurrence: null,
      reminders: [],
      occurrenceDate: 5,
      seriesScheduledStart: null,
      allowedInBlockingZones: "yes",
      autoCompleteOnEnd: false,
      ownerId: "",
      share: { id: "", owner },
      sharedWith: [{ status: "accepted" }],
    },
    { id: "t3", title: "Odd", createdAt: 1, updatedAt: 1, ...DEFAULTS, parentId: "p1" },
  ],
  [
    "older keys and keys of nobody's",
    { id: "t4", title: "Old", createdAt: 1, updatedAt: 1, priority: "high", dueDate: "2024-05-01", dueTime: "09:30", extra: { a: 1 } },
    { id: "t4", title: "Old", createdAt: 1, updatedAt: 1, ...DEFAULTS, scheduledStart: "2024-05-01T09:30" },
  ],
  [
    "a start read into its canonical form",
    { id: "t5", title: "Late", createdAt: 1, updatedAt: 1, scheduledStart: "2024-05-31T24:00", estimatedMinutes: 29.6 },
    { id: "t5", title: "Late", createdAt: 1, updatedAt: 1, ...DEFAULTS, scheduledStart: "2024-06-01T00:00", estimatedMinutes: 30 },
  ],
];

describe("normalising tasks as listed and as handed over", () => {
  it.each(RECORDS)("%s", (_name, record, expected) => {
    const listed = normalizeTasks(JSON.parse(JSON.stringify([record])));
    expect(listed).toStrictEqual([expected]);

    const handedOver = structuredClone(record);
    const task = normalizeTask(handedOver);
    expect(task).toStrictEqual(expected);
    // The caller's record and its arrays are left as they were.
    expect(handedOver).toStrictEqual(record);
    if (Array.isArray(handedOver.tags)) expect(task.tags).not.toBe(handedOver.tags);
  });

  it("makes each record of a list the task itself, with no copy of its own", () => {
    const parsed = JSON.parse(JSON.stringify([RECORDS[0][1], RECORDS[1][1]])) as Record<string, unknown>[];
    const tasks = normalizeTasks(parsed);
    expect(tasks).toBe(parsed);
    expect(tasks[1]).toBe(parsed[1]);
    expect(tasks[1].tags).toBe(parsed[1].tags);
  });

  it("lists nothing from an answer that is no list", () => {
    for (const answer of [null, {}, "[]", 3]) expect(normalizeTasks(answer)).toStrictEqual([]);
  });
});

describe("schedule texts", () => {
  it("reads instants with a zone as local date and time", () => {
    process.env.TZ = "Europe/Rome";
    expect(parseSchedule("2024-05-31T22:30:00Z")).toEqual({ date: "2024-06-01", time: "00:30" });
    expect(parseSchedule("2024-05-31T22:30+02:00")).toEqual({ date: "2024-05-31", time: "22:30" });
    expect(parseSchedule("2024-05-31T25:00")).toBeNull();
    expect(canonicalSchedule("2024-02-30T24:00")).toBeNull();
    process.env.TZ = "UTC";
  });
});

for (const zone of ZONES) {
  describe(`calendar days and deadlines in ${zone}`, () => {
    useZone(zone);

    it("counts calendar days across daylight saving and month ends", () => {
      expect(daysBetween("2024-03-30", "2024-04-01")).toBe(2);
      expect(daysBetween("2018-11-03", "2018-11-05")).toBe(2);
      expect(addDays("2024-01-31", 29)).toBe("2024-02-29");
      expect(addDays("2024-03-31", -1)).toBe("2024-03-30");
      expect(addDays("2018-11-04", 1)).toBe("2018-11-05");
      expect(weekdayOf("2024-03-31")).toBe(0);
      expect(dayOffset("2024-04-01", at("2024-03-31", "12:00"))).toBe(1);
      expect(dayOffset("2018-11-04", at("2018-11-03", "23:30"))).toBe(1);
      expect(dayOffset("2018-11-03", at("2018-11-04", "01:30"))).toBe(-1);
    });

    it("puts deadlines at the wall-clock time on days whose clock jumps", () => {
      const nine = task({ scheduledStart: "2024-03-31T09:00", estimatedMinutes: 60 });
      expect(new Date(taskDeadline(nine)!).getHours()).toBe(10);
      const saoPaulo = task({ scheduledStart: "2018-11-04T09:00" });
      expect(new Date(taskDeadline(saoPaulo)!).getHours()).toBe(9);
      expect(new Date(taskDeadline(saoPaulo)!).getMinutes()).toBe(30);
      const dated = new Date(taskDeadline(task({ scheduledStart: "2018-11-04" }))!);
      expect([dated.getDate(), dated.getHours(), dated.getMinutes()]).toEqual([4, 23, 59]);
    });

    it.each([
      ["dated today without a time, at 23:58", { scheduledStart: "2024-05-10" }, "2024-05-10", "23:58", false],
      ["dated today without a time, at 23:59", { scheduledStart: "2024-05-10" }, "2024-05-11", "00:00", true],
      ["09:00 without estimate, at 09:29", { scheduledStart: "2024-05-10T09:00" }, "2024-05-10", "09:29", false],
      ["09:00 without estimate, at 09:31", { scheduledStart: "2024-05-10T09:00" }, "2024-05-10", "09:31", true],
      ["23:00 for 120 minutes, at 00:59", { scheduledStart: "2024-05-10T23:00", estimatedMinutes: 120 }, "2024-05-11", "00:59", false],
      ["23:00 for 120 minutes, at 01:01", { scheduledStart: "2024-05-10T23:00", estimatedMinutes: 120 }, "2024-05-11", "01:01", true],
      ["done", { scheduledStart: "2024-05-01", status: "done" }, "2024-05-11", "00:00", false],
      ["undated", {}, "2024-05-11", "00:00", false],
      [
        "a repeating task whose shown occurrence is complete",
        {
          scheduledStart: "2024-05-01",
          occurrenceDate: "2024-05-01",
          recurrence: { frequency: "daily", completions: [{ date: "2024-05-01" }] },
        },
        "2024-05-11",
        "00:00",
        false,
      ],
    ])("overdue: %s", (_name, fields, date, time, expected) => {
      expect(isOverdue(task(fields), at(date, time))).toBe(expected);
    });

    it("orders by deadline, then date, dated first", () => {
      const list = [
        task({ id: "none" }),
        task({ id: "late", scheduledStart: "2024-05-02" }),
        task({ id: "early", scheduledStart: "2024-05-01T10:00" }),
      ];
      expect(list.sort(compareBySchedule).map((t) => t.id)).toEqual(["early", "late", "none"]);
      expect(deadlineLabel("2024-05-02", at("2024-05-01", "12:00"))).toBe("Tomorrow");
      expect(deadlineLabel(undefined)).toBe("No deadline");
      expect(deadlineLabel("someday")).toBe("someday");
    });
  });
}
