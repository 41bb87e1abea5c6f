import { describe, expect, it } from "vitest";
import {
  allLists,
  checkNest,
  completeListPlan,
  filterTasks,
  groupByDay,
  groupForDisplay,
  idsWithSteps,
  nestRefusalText,
  sortTasks,
  tasksInView,
} from "../../src/tasks/taskWindows";
import { at, task, useZone, ZONES } from "./support";

for (const zone of ZONES) {
  describe(`date windows in ${zone}`, () => {
    useZone(zone);

    it("shows a daily series once per window, as its last occurrence", () => {
      const daily = task({ id: "daily", scheduledStart: "2024-05-01T07:00", recurrence: { frequency: "daily" } });
      const wednesday = at("2024-05-08", "12:00");
      expect(tasksInView([daily], "week", {}, wednesday).map((t) => t.occurrenceDate)).toEqual(["2024-05-12"]);
      expect(tasksInView([daily], "today", {}, wednesday).map((t) => t.occurrenceDate)).toEqual(["2024-05-08"]);
    });

    it("a week seen on a Sunday is that day alone, also on the day the clocks change", () => {
      const sunday = at("2024-03-31", "12:00");
      const list = [task({ id: "sun", scheduledStart: "2024-03-31" }), task({ id: "mon", scheduledStart: "2024-04-01" })];
      expect(tasksInView(list, "week", {}, sunday).map((t) => t.id)).toEqual(["sun"]);
      expect(tasksInView(list, "week", {}, at("2024-03-30", "23:30")).map((t) => t.id)).toEqual(["sun"]);
    });

    it("sorts undated tasks into the inbox and late ones into overdue", () => {
      const list = [task({ id: "inbox" }), task({ id: "late", scheduledStart: "2024-05-01" }), task({ id: "repeat", recurrence: {} })];
      const now = at("2024-05-03", "09:00");
      expect(tasksInView(list, "inbox", {}, now).map((t) => t.id)).toEqual(["inbox"]);
      expect(tasksInView(list, "overdue", {}, now).map((t) => t.id)).toEqual(["late"]);
    });

    it("groups by day with relative labels, undated last", () => {
      const list = [
        task({ id: "b", scheduledStart: "2024-05-04" }),
        task({ id: "n" }),
        task({ id: "a", scheduledStart: "2024-05-03T10:00" }),
      ];
      const groups = groupByDay(list, at("2024-05-03", "08:00"));
      expect(groups.map((g) => [g.id, g.label, g.dayNumber])).toEqual([
        ["2024-05-03", "Today", "3"],
        ["2024-05-04", "Tomorrow", "4"],
        ["without-date", "No date", undefined],
      ]);
    });
  });
}

describe("filters and sorting", () => {
  const list = [
    task({ id: "old", createdAt: 1, categoryId: "work", tags: ["x"] }),
    task({ id: "new", createdAt: 2 }),
    task({ id: "closed", createdAt: 3, status: "done", scheduledStart: "2024-01-01" }),
    task({ id: "dated", createdAt: 0, scheduledStart: "2024-05-01" }),
  ];

  it.each([
    ["todo", "all", "all", ["old", "new", "dated"]],
    ["done", "all", "all", ["closed"]],
    ["all", "work", "all", ["old"]],
    ["all", "none", "all", ["new", "closed", "dated"]],
    ["all", "all", "x", ["old"]],
  ] as const)("status %s, category %s, tag %s", (status, category, tag, ids) => {
    expect(filterTasks(list, status, category, tag).map((t) => t.id)).toEqual(ids);
  });

  it("puts open tasks first, then by schedule or by creation", () => {
    expect(sortTasks(list, "due").map((t) => t.id)).toEqual(["dated", "new", "old", "closed"]);
    expect(sortTasks(list, "created").map((t) => t.id)).toEqual(["new", "old", "dated", "closed"]);
  });
});

describe("lists and nesting", () => {
  const list = task({ id: "list", createdAt: 1, scheduledStart: "2024-05-20" });
  const steps = [
    task({ id: "s2", parentId: "list", createdAt: 3, scheduledStart: "2024-05-03" }),
    task({ id: "s1", parentId: "list", createdAt: 2, status: "done" }),
    task({ id: "s3", parentId: "list", createdAt: 4 }),
  ];
  const single = task({ id: "single", createdAt: 5 });
  const all = [list, ...steps, single];

  it("borrows a list whose own task is outside the window, showing only the steps in it", () => {
    const grouped = groupForDisplay([steps[0], single], all);
    expect(grouped.rows.map((t) => t.id)).toEqual(["single"]);
    expect(grouped.lists).toHaveLength(1);
    expect(grouped.lists[0]).toMatchObject({ borrowed: true, openInScope: 1, progress: { done: 1, total: 3 } });
    expect(grouped.lists[0].steps.map((t) => t.id)).toEqual(["s2"]);
  });

  it("shows every step under a visible list, sorted when asked", () => {
    const grouped = groupForDisplay([steps[2], list], all, "created");
    expect(grouped.lists[0].borrowed).toBe(false);
    expect(grouped.lists[0].steps.map((t) => t.id)).toEqual(["s3", "s2", "s1"]);
    expect(allLists(all).map((e) => e.task.id)).toEqual(["list"]);
    expect(idsWithSteps(all, "list")).toEqual(["list", "s1", "s2", "s3"]);
  });

  it("completes the open steps and the list, and reopens everything", () => {
    const entry = allLists(all)[0];
    expect(completeListPlan(entry, entry.steps)).toEqual({
      closing: true,
      steps: [
        { id: "s2", status: "done" },
        { id: "s3", status: "done" },
      ],
      cycleListTask: true,
    });
    const closedAll = [{ ...list, status: "done" as const }, ...steps.map((s) => ({ ...s, status: "done" as const }))];
    const closedEntry = allLists(closedAll)[0];
    expect(completeListPlan(closedEntry, closedEntry.steps)).toMatchObject({ closing: false, cycleListTask: true });
    expect(completeListPlan(closedEntry, closedEntry.steps).steps).toHaveLength(3);
  });

  it.each([
    ["list", "list", "self"],
    ["ghost", "list", "unknown"],
    ["s1", "list", "already-nested"],
    ["list", "single", "drag-has-steps"],
    ["single", "s1", "target-is-step"],
  ])("refuses to nest %s under %s: %s", (dragged, target, reason) => {
    expect(checkNest(all, dragged, target)).toEqual({ ok: false, reason });
  });

  it("nests a plain task under a top-level one and names the refusals people see", () => {
    expect(checkNest(all, "single", "list")).toEqual({ ok: true, childId: "single", parentId: "list" });
    expect(nestRefusalText("drag-has-steps")).toBe("A task with steps can't go inside another task.");
    expect(nestRefusalText("target-is-step")).toBe("Steps can't hold steps of their own.");
    expect(nestRefusalText("already-nested")).toBeNull();
  });
});
