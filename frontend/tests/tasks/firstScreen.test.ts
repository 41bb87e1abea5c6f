import { beforeEach, describe, expect, it, vi } from "vitest";
import { countsAt, firstScreenOf, readFirstScreen, type FirstScreen, type ScreenCounts } from "../../src/tasks/firstScreen";
import { overdueAt, overdueStandsUntil } from "../../src/tasks/taskRecord";
import { groupForDisplay, listEntryFor, type GroupedWindow } from "../../src/tasks/taskWindows";
import type { Task } from "../../src/tasks/taskRecord";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { at, task, useZone } from "./support";

const COUNTS: ScreenCounts = { lists: 1, overdue: 2, from: 1000, until: 5000 };

const row = (id: string) => task({ id, title: `Task ${id}` });
const list = (id: string, steps: number) => {
  const own = Array.from({ length: steps }, (_, index) => task({ id: `${id}.${index}`, parentId: id, createdAt: index }));
  return listEntryFor(task({ id }), own);
};
const grouped = (lists: ReturnType<typeof list>[], rows: Task[]): GroupedWindow => ({ lists, rows });
const ids = (screen: FirstScreen | null) =>
  screen && { lists: screen.lists.map((entry) => `${entry.task.id}+${entry.steps.length}`), rows: screen.rows.map((each) => each.id) };

describe("the first screen of the inbox", () => {
  // A list is drawn with all its steps: the budget counts its row and theirs, and a list is kept whole or not at all.
  it.each<[string, GroupedWindow, number, ReturnType<typeof ids>]>([
    ["rows alone, cut at the budget", grouped([], ["a", "b", "c", "d"].map(row)), 3, { lists: [], rows: ["a", "b", "c"] }],
    ["fewer rows than the budget", grouped([], ["a"].map(row)), 3, { lists: [], rows: ["a"] }],
    ["lists first, rows in what is left", grouped([list("l", 2)], ["a", "b", "c"].map(row)), 5, { lists: ["l+2"], rows: ["a", "b"] }],
    ["a list past the budget, whole", grouped([list("l", 6)], ["a"].map(row)), 3, { lists: ["l+6"], rows: [] }],
    [
      "lists past the budget: no list after it, nor rows",
      grouped([list("l", 3), list("m", 1)], ["a"].map(row)),
      3,
      { lists: ["l+3"], rows: [] },
    ],
    ["nothing to draw", grouped([], []), 30, null],
  ])("%s", (_, window, budget, expected) => {
    expect(ids(firstScreenOf(window, budget, COUNTS))).toEqual(expected);
  });

  it("keeps nothing when a shared task is among what it would draw (its overlay is not kept)", () => {
    const share = { id: "share-1", role: "editor", owner: { id: "owner", email: "owner@example.com" } };
    const sharedRow = task({ id: "s", share });
    expect(firstScreenOf(grouped([], [row("a"), sharedRow]), 5, COUNTS)).toBeNull();
    const sharedStep = listEntryFor(task({ id: "l" }), [task({ id: "l.0", parentId: "l", share })]);
    expect(firstScreenOf(grouped([sharedStep], [row("a")]), 5, COUNTS)).toBeNull();
    expect(ids(firstScreenOf(grouped([], [row("a"), row("b"), sharedRow]), 2, COUNTS))).toEqual({ lists: [], rows: ["a", "b"] });
  });

  it("reads back, through JSON, the screen it was built from", () => {
    const all = [
      task({ id: "l", title: "Trip" }),
      task({ id: "s1", parentId: "l", status: "done" }),
      task({ id: "s2", parentId: "l" }),
      row("a"),
    ];
    const screen = firstScreenOf(groupForDisplay(all, all, "due"), 10, { ...COUNTS, until: null })!;
    const kept = JSON.parse(JSON.stringify({ form: 1, ...screen }));
    expect(readFirstScreen(kept)).toEqual(screen);
    expect(screen.lists[0].progress).toEqual({ done: 1, total: 2 });
  });

  it.each<[string, unknown]>([
    ["null", null],
    ["another form", { form: 2, lists: [], rows: [row("a")] }],
    ["no rows", { form: 1, lists: [] }],
    ["a row that is no object", { form: 1, lists: [], rows: ["a"] }],
    [
      "a list without its progress",
      { form: 1, lists: [{ task: row("l"), steps: [], openInScope: 0, borrowed: false, complete: false }], rows: [] },
    ],
    ["a list with a count that is no count", { form: 1, lists: [{ ...list("l", 1), openInScope: -1 }], rows: [] }],
    ["nothing to draw", { form: 1, lists: [], rows: [] }],
  ])("reads %s as no screen", (_, value) => {
    expect(readFirstScreen(value)).toBeNull();
  });
});

describe("the tabs' counts of a kept screen", () => {
  const screen = { lists: [], rows: [row("a")], counts: COUNTS };
  it.each<[string, number, number | null]>([
    ["before it was taken (the clock went back)", 999, null],
    ["when it was taken", 1000, 2],
    ["at the last deadline yet to pass", 5000, 2],
    ["once that deadline has passed", 5001, null],
  ])("counts the overdue tasks %s", (_, now, overdue) => {
    expect(countsAt(screen, now)).toEqual({ lists: 1, overdue });
  });

  it("counts them for ever when no deadline is yet to pass", () => {
    expect(countsAt({ ...screen, counts: { ...COUNTS, until: null } }, 1e15).overdue).toBe(2);
  });
});

describe("until when the overdue tasks stand", () => {
  useZone("Europe/Rome");
  const now = at("2030-03-30", "12:00");
  const tasks = [
    task({ id: "passed", scheduledStart: "2030-03-29" }),
    task({ id: "timed", scheduledStart: "2030-03-30T13:00", estimatedMinutes: 45 }),
    task({ id: "tonight", scheduledStart: "2030-03-30" }),
    // Across the night the clocks go forward.
    task({ id: "tomorrow", scheduledStart: "2030-03-31T02:30" }),
    task({ id: "done", scheduledStart: "2030-03-30T12:10", status: "done" }),
    task({ id: "undated" }),
  ];
  const overdueIds = (moment: number) => tasks.filter(overdueAt(moment)).map((each) => each.id);

  it("is the earliest deadline yet to pass among the open tasks", () => {
    expect(overdueStandsUntil(tasks, now)).toBe(at("2030-03-30", "13:45"));
    expect(overdueStandsUntil(tasks, at("2030-03-30", "13:46"))).toBe(at("2030-03-30", "23:59"));
    expect(overdueStandsUntil([tasks[0], tasks[4], tasks[5]], now)).toBe(Infinity);
  });

  // A sweep over the day: from any moment till the one answered the same tasks are overdue, and just after it one more is.
  it("answers a moment till which the same tasks are overdue, and after which they are not", () => {
    for (let moment = now; moment < at("2030-04-01"); moment += 17 * 60_000) {
      const until = overdueStandsUntil(tasks, moment);
      if (!Number.isFinite(until)) continue;
      expect(overdueIds(until)).toEqual(overdueIds(moment));
      expect(overdueIds(until + 1).length).toBe(overdueIds(moment).length + 1);
    }
  });
});

describe("the kept screen of a window's start", () => {
  let fake: FakeNative;
  let answer: (value: unknown) => void;
  let module: typeof import("../../src/tasks/firstScreen");
  const kept = { form: 1, lists: [], rows: [row("a")], counts: COUNTS };

  beforeEach(async () => {
    // Each case starts with the window new: its bridge too, which routes native events to the modules of this case.
    vi.resetModules();
    delete window.__zintraBridge;
    fake = installFakeNative("main");
    fake.handlers.tasks_first_screen = () => new Promise((resolve) => (answer = resolve));
    module = await import("../../src/tasks/firstScreen");
  });

  it("is read once, and stands until it is set aside", async () => {
    const seen = vi.fn();
    module.onFirstScreen(seen);
    module.beginReadingFirstScreen();
    module.beginReadingFirstScreen();
    await settle(10);
    expect(fake.invocations("tasks_first_screen")).toHaveLength(1);
    expect(module.firstScreenNow()).toBeNull();
    answer(kept);
    await settle(10);
    expect(module.firstScreenNow()?.rows.map((each) => each.id)).toEqual(["a"]);
    module.forgetFirstScreen();
    expect(module.firstScreenNow()).toBeNull();
    expect(seen).toHaveBeenCalledTimes(2);
    module.beginReadingFirstScreen();
    expect(fake.invocations("tasks_first_screen")).toHaveLength(1);
  });

  it.each([
    ["before its answer", false],
    ["after its answer", true],
  ])("is set aside by a change notice of the tasks %s", async (_, answeredFirst) => {
    module.beginReadingFirstScreen();
    await settle(10);
    if (answeredFirst) {
      answer(kept);
      await settle(10);
    }
    fake.event("zintra://workspace-changed", { collection: "tasks", action: "upsert" });
    answer(kept);
    await settle(10);
    expect(module.firstScreenNow()).toBeNull();
  });

  // The native side writes nothing for a screen it keeps already: the same one must come back as it was read.
  it("offers as it was read a screen that differs only in the later moment its overdue count was taken at", async () => {
    fake.handlers.tasks_first_screen_keep = () => true;
    module.beginReadingFirstScreen();
    await settle(10);
    answer(kept);
    await settle(10);
    const offeredFrom = async (counts: Partial<ScreenCounts>, rows = [row("a")]) => {
      await module.keepFirstScreen({ lists: [], rows, counts: { ...COUNTS, ...counts } });
      return (fake.invocations("tasks_first_screen_keep").at(-1)!.screen as FirstScreen).counts.from;
    };
    const reordered = Object.fromEntries(Object.entries(row("a")).reverse()) as Task;
    expect(await offeredFrom({ from: 2000 }, [reordered])).toBe(1000);
    expect(await offeredFrom({ from: 3000, overdue: 3 })).toBe(3000);
    // The one kept last stands for the next.
    expect(await offeredFrom({ from: 3500, overdue: 3 })).toBe(3000);
    expect(await offeredFrom({ from: 500, overdue: 3 })).toBe(500);
  });

  it("is no screen when its reading fails", async () => {
    fake.handlers.tasks_first_screen = () => Promise.reject("the store is locked");
    module.beginReadingFirstScreen();
    await settle(10);
    expect(module.firstScreenNow()).toBeNull();
  });
});
