import { beforeEach, describe, expect, it, vi } from "vitest";
import { firstScreenOf, readFirstScreen, type FirstScreen } from "../../src/tasks/firstScreen";
import { groupForDisplay, listEntryFor, type GroupedWindow } from "../../src/tasks/taskWindows";
import type { Task } from "../../src/tasks/taskRecord";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { task } from "./support";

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
    expect(ids(firstScreenOf(window, budget))).toEqual(expected);
  });

  it("keeps nothing when a shared task is among what it would draw (its overlay is not kept)", () => {
    const share = { id: "share-1", role: "editor", owner: { id: "owner", email: "owner@example.com" } };
    const sharedRow = task({ id: "s", share });
    expect(firstScreenOf(grouped([], [row("a"), sharedRow]), 5)).toBeNull();
    const sharedStep = listEntryFor(task({ id: "l" }), [task({ id: "l.0", parentId: "l", share })]);
    expect(firstScreenOf(grouped([sharedStep], [row("a")]), 5)).toBeNull();
    expect(ids(firstScreenOf(grouped([], [row("a"), row("b"), sharedRow]), 2))).toEqual({ lists: [], rows: ["a", "b"] });
  });

  it("reads back, through JSON, the screen it was built from", () => {
    const all = [
      task({ id: "l", title: "Trip" }),
      task({ id: "s1", parentId: "l", status: "done" }),
      task({ id: "s2", parentId: "l" }),
      row("a"),
    ];
    const screen = firstScreenOf(groupForDisplay(all, all, "due"), 10)!;
    const kept = JSON.parse(JSON.stringify({ form: 1, lists: screen.lists, rows: screen.rows }));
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

describe("the kept screen of a window's start", () => {
  let fake: FakeNative;
  let answer: (value: unknown) => void;
  let module: typeof import("../../src/tasks/firstScreen");
  const kept = { form: 1, lists: [], rows: [row("a")] };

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

  it("is no screen when its reading fails", async () => {
    fake.handlers.tasks_first_screen = () => Promise.reject("the store is locked");
    module.beginReadingFirstScreen();
    await settle(10);
    expect(module.firstScreenNow()).toBeNull();
  });
});
