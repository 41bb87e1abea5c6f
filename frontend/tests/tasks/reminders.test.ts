import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Category } from "../../src/tasks/categories";
import { runDeadlineCheck, nextCheckDelay } from "../../src/tasks/deadlineScheduler";
import {
  autoCompletePatches,
  candidateKey,
  normalizeOffsets,
  offsetLabel,
  readReminderState,
  recordHandled,
  reminderCandidates,
  reminderItemOf,
  reminderText,
  selectDueReminders,
  STATE_KEEP_MS,
} from "../../src/tasks/reminderRules";
import type { Task } from "../../src/tasks/taskRecord";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { at, task, useZone, ZONES } from "./support";

const DEFAULTS = { offsetsMinutes: [15, 0] };
const NONE = new Map<string, Category>();
const mandatory = new Map<string, Category>([
  [
    "must",
    {
      id: "must",
      name: "Must",
      color: "rose",
      icon: "flag",
      mandatory: true,
      escalateEveryMinutes: 30,
      style: "nudge",
      createdAt: 0,
      updatedAt: 0,
    },
  ],
]);

/** One check as the scheduler runs it: select what is due, record it, return what goes out. */
function check(tasks: Task[], now: number, categories = NONE, defaults = DEFAULTS) {
  const selected = selectDueReminders(reminderCandidates(tasks, now, categories, defaults), now);
  recordHandled(selected.map(candidateKey), now);
  return selected.map((c) => `${c.kind}:${c.kind === "lead" ? c.offsetMinutes : c.boundary}`);
}

beforeEach(() => localStorage.clear());

for (const zone of ZONES) {
  describe(`reminder moments in ${zone}`, () => {
    useZone(zone);

    it("a late first check still sends a reminder within five minutes, and never one older", () => {
      const ten = task({ scheduledStart: "2024-05-10T10:00" });
      expect(check([ten], at("2024-05-10", "09:48"))).toEqual(["lead:15"]);
      expect(check([ten], at("2024-05-10", "09:49"))).toEqual([]);
      expect(check([ten], at("2024-05-10", "10:00"))).toEqual(["lead:0"]);
      localStorage.clear();
      expect(check([{ ...ten, id: "other" }], at("2024-05-10", "09:52"))).toEqual([]);
    });

    it("sends one reminder per occurrence when two are due at once, and records the other", () => {
      const own = task({ scheduledStart: "2024-05-10T10:00", reminders: { leadMinutes: [2, 0] } });
      expect(check([own], at("2024-05-10", "10:01"))).toEqual(["lead:0"]);
      expect(Object.keys(readReminderState()).sort()).toEqual(["t1|2024-05-10|0", "t1|2024-05-10|2"]);
    });

    it("an empty own list means no lead reminders; a task without a time has none either", () => {
      const silent = task({ scheduledStart: "2024-05-10T10:00", reminders: { leadMinutes: [] } });
      const dated = task({ id: "dated", scheduledStart: "2024-05-10" });
      expect(reminderCandidates([silent, dated], at("2024-05-10", "09:50"), NONE, DEFAULTS)).toEqual([]);
    });

    it("escalates a mandatory task after its deadline, sending only the newest missed boundary", () => {
      const must = task({ scheduledStart: "2024-05-10T10:00", categoryId: "must" });
      expect(check([must], at("2024-05-10", "11:00"), mandatory)).toEqual(["escalate:1"]);
      expect(check([must], at("2024-05-10", "12:03"), mandatory)).toEqual(["escalate:3"]);
      expect(check([must], at("2024-05-10", "12:04"), mandatory)).toEqual([]);
      expect(readReminderState()).toHaveProperty(["t1|2024-05-10|escalate|3"]);
    });

    it("fires at the wall-clock time on the days the clocks change", () => {
      for (const day of ["2024-03-31", "2024-10-27", "2018-11-04"]) {
        const candidates = reminderCandidates([task({ scheduledStart: `${day}T09:00` })], at(day, "00:00") + 3_600_000, NONE, DEFAULTS);
        expect(candidates.map((c) => new Date(c.fireAt).toTimeString().slice(0, 5))).toEqual(["08:45", "09:00"]);
      }
    });

    it("gives no reminders today for a task dated yesterday", () => {
      expect(
        reminderCandidates(
          [task({ scheduledStart: "2024-05-09T23:55", categoryId: "must" })],
          at("2024-05-10", "00:02"),
          mandatory,
          DEFAULTS,
        ),
      ).toEqual([]);
    });

    it("completes ended auto-complete tasks and series occurrences once", () => {
      const single = task({ id: "single", scheduledStart: "2024-05-09", autoCompleteOnEnd: true });
      const daily = task({
        id: "daily",
        scheduledStart: "2024-05-01T20:00",
        estimatedMinutes: 60,
        autoCompleteOnEnd: true,
        recurrence: { frequency: "daily" },
      });
      const patches = autoCompletePatches([single, daily], at("2024-05-10", "08:00"));
      expect(patches.map((p) => p.task.id)).toEqual(["single", "daily"]);
      expect(patches[1].patch.recurrence?.completions.map((c) => c.date)).toEqual(["2024-05-09"]);
      const completed = { ...daily, ...patches[1].patch };
      expect(autoCompletePatches([completed], at("2024-05-10", "08:30"))).toEqual([]);
    });
  });
}

describe("the reminder record", () => {
  it("drops entries older than two days when it writes", () => {
    const now = at("2024-05-10", "12:00");
    localStorage.setItem("zintra.reminderState", JSON.stringify({ old: now - STATE_KEEP_MS - 1, recent: now - 1000, bad: "x" }));
    recordHandled(["new"], now);
    expect(Object.keys(JSON.parse(localStorage.getItem("zintra.reminderState")!)).sort()).toEqual(["new", "recent"]);
  });

  it("never repeats a reminder when storage refuses the write", () => {
    const ten = task({ id: "quota", scheduledStart: "2024-05-10T10:00" });
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    try {
      expect(check([ten], at("2024-05-10", "10:00"))).toEqual(["lead:0"]);
      expect(check([ten], at("2024-05-10", "10:01"))).toEqual([]);
    } finally {
      setItem.mockRestore();
    }
  });
});

describe("texts", () => {
  it.each([
    [0, "When due"],
    [15, "15 min"],
    [120, "2 hr"],
    [90, "1 hr 30 min"],
  ])("offset %i reads %s", (minutes, label) => {
    expect(offsetLabel(minutes)).toBe(label);
  });

  it("says when the task is scheduled", () => {
    process.env.TZ = "UTC";
    const now = at("2024-05-10", "09:45");
    const item = { id: "t", title: "Call", scheduleDate: "2024-05-10", scheduleTime: "10:00", offsetMinutes: 15 };
    expect(reminderText(item, now)).toBe("Call is scheduled in 15m: today 10:00 AM.");
    expect(reminderText({ ...item, offsetMinutes: 90 }, now)).toBe("Call is scheduled in 1h 30m: today 10:00 AM.");
    expect(reminderText({ ...item, offsetMinutes: 0 }, now)).toBe("Call is scheduled for now: today 10:00 AM.");
    expect(
      reminderItemOf({
        task: task({ title: "", scheduledStart: "2024-05-10T10:00" }),
        occurrenceDate: "2024-05-10",
        offsetMinutes: 0,
        fireAt: 0,
        kind: "lead",
      })?.title,
    ).toBe("Untitled task");
  });

  it("keeps offsets whole, in range and unique, largest first", () => {
    expect(normalizeOffsets([5, "15", 15, 1441, 2.5, -1])).toEqual([15, 5]);
    expect(normalizeOffsets([])).toEqual([15, 0]);
    expect(normalizeOffsets([], { allowEmpty: true })).toEqual([]);
    expect(normalizeOffsets("x")).toEqual([15, 0]);
  });
});

describe("a check in the window", () => {
  let native: FakeNative;
  let tasks: Record<string, unknown>[];
  const saved: Record<string, unknown>[] = [];

  beforeEach(() => {
    process.env.TZ = "Europe/Rome";
    native = installFakeNative("main");
    tasks = [{ id: "call", title: "Call", scheduledStart: "2024-05-10T10:00", createdAt: 1, updatedAt: 1 }];
    saved.length = 0;
    native.handlers.tasks_list = () => tasks;
    native.handlers.task_overlays_list = () => [];
    native.handlers.notification_show = () => null;
    native.handlers.notification_save = (args) => void saved.push(args.notification as Record<string, unknown>);
  });
  afterEach(() => {
    process.env.TZ = "UTC";
    vi.useRealTimers();
  });

  it("shows the notification window and records each reminder once, however many checks overlap", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    localStorage.setItem("zintra.notificationWindowReady", "true");
    const now = at("2024-05-10", "09:46");
    const runs = Promise.all([runDeadlineCheck(now), runDeadlineCheck(now), runDeadlineCheck(now)]);
    const sent = await runs;
    expect(sent.sort()).toEqual([0, 0, 1]);
    await vi.advanceTimersByTimeAsync(200);
    expect(native.invocations("notification_show")).toHaveLength(1);
    const emitted = native.posted.filter((m) => m.kind === "emit" && m.event === "zintra://deadline-reminder");
    expect(emitted).toHaveLength(1);
    expect(emitted[0].payload).toEqual({
      tasks: [{ id: "call", title: "Call", scheduleDate: "2024-05-10", scheduleTime: "10:00", offsetMinutes: 15 }],
      createdAt: now,
    });
    expect(saved).toEqual([
      expect.objectContaining({
        id: "ntf-reminder-call-2024-05-10-lead-15",
        kind: "reminder",
        title: "Call",
        read: false,
        source: { kind: "task", id: "call" },
      }),
    ]);
    expect(await nextCheckDelay(now)).toBe(5 * 60_000);
    expect(await nextCheckDelay(at("2024-05-10", "09:58"))).toBe(2 * 60_000);
  });

  it("saves auto-completed tasks before reminding", async () => {
    tasks = [{ id: "ended", title: "Ended", scheduledStart: "2024-05-09", autoCompleteOnEnd: true, createdAt: 1, updatedAt: 1 }];
    native.handlers.task_save = (args) => {
      tasks = [args.task as Record<string, unknown>];
      return null;
    };
    expect(await runDeadlineCheck(at("2024-05-10", "08:00"))).toBe(0);
    expect(native.invocations("task_save")[0].task).toMatchObject({ id: "ended", status: "done" });
  });
});
