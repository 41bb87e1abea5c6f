import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { energyHeuristic, inferEnergy, titleFingerprint } from "../../src/tasks/energy";
import { listTasks, saveTask } from "../../src/tasks/taskStore";
import { draggedTime } from "../../src/tasks/views/chips/WhenPicker";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { task } from "./support";

describe("energy of a title", () => {
  it.each([
    ["Debug login", "high"],
    ["Call mum", "low"],
    ["Plan and pay the trip", "high"],
    ["Planning the week", "medium"],
    ["Re-read, then REVIEW", "low"],
    ["Walk the dog", "medium"],
  ])("%s reads as %s without the assistant", (title, energy) => {
    expect(energyHeuristic(title)).toBe(energy);
  });

  it("asks the assistant with the trimmed title, and falls back to the words when it cannot", async () => {
    const native = installFakeNative();
    native.handlers.ai_infer_task_energy = () => ({ energyLevel: "low" });
    expect(await inferEnergy("  Write the essay ")).toEqual({ energyLevel: "low", source: "ai" });
    expect(native.invocations("ai_infer_task_energy")).toEqual([{ request: { title: "Write the essay" } }]);
    native.handlers.ai_infer_task_energy = () => ({ energyLevel: "extreme" });
    expect((await inferEnergy("Write")).energyLevel).toBe("medium");
    native.handlers.ai_infer_task_energy = () => {
      throw "offline";
    };
    expect(await inferEnergy("Debug login")).toEqual({ energyLevel: "high", source: "heuristic" });
    expect(await inferEnergy("   ")).toEqual({ energyLevel: "medium", source: "heuristic" });
    expect(native.invocations("ai_infer_task_energy")).toHaveLength(3);
  });

  it("fingerprints a title by its words, not its spacing or case", () => {
    expect(titleFingerprint("  Call\t the  Plumber ")).toBe(titleFingerprint("call the plumber"));
  });
});

describe("listing the tasks", () => {
  let native: FakeNative;
  let release: (() => void)[];

  beforeEach(() => {
    native = installFakeNative();
    release = [];
    native.handlers.tasks_list = () =>
      new Promise((resolve) => release.push(() => resolve([{ id: "t1", title: "A", createdAt: 1, updatedAt: 1 }])));
    native.handlers.task_save = () => null;
  });

  afterEach(() => vi.restoreAllMocks());

  const finish = async () => {
    await settle();
    for (const done of release.splice(0)) done();
    await settle();
  };

  it("gives callers that ask at the same moment one listing", async () => {
    const lists = [listTasks(), listTasks(), listTasks()];
    await finish();
    const [a, b, c] = await Promise.all(lists);
    expect(native.invocations("tasks_list")).toHaveLength(1);
    expect(a).toBe(b);
    expect(c.map((t) => t.title)).toEqual(["A"]);
    // Once it has answered, the next caller gets a fresh listing.
    const later = listTasks();
    await finish();
    await later;
    expect(native.invocations("tasks_list")).toHaveLength(2);
  });

  it("lists again for a caller that wrote after the listing under way began", async () => {
    const first = listTasks();
    await saveTask(task({ id: "t2", title: "B" }));
    const second = listTasks();
    await finish();
    await Promise.all([first, second]);
    expect(native.invocations("tasks_list")).toHaveLength(2);
  });
});

describe("dragging on the time bar", () => {
  const origin = { start: 9 * 60, duration: 60 };
  it.each([
    ["move", 22, { start: 9 * 60 + 15, duration: 60 }],
    ["move", 7, { start: 9 * 60, duration: 60 }],
    ["move", -600, { start: 6 * 60, duration: 60 }],
    ["move", 2000, { start: 23 * 60 + 45, duration: 60 }],
    ["resize", 28, { start: 9 * 60, duration: 90 }],
    ["resize", -500, { start: 9 * 60, duration: 15 }],
  ] as const)("%s by %i minutes gives %j", (kind, minutes, result) => {
    expect(draggedTime(kind, origin, minutes)).toEqual(result);
  });
});
