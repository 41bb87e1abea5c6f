import { describe, expect, it } from "vitest";
import { keyMoveOf, keyMoveTarget, reorderedTasks } from "../../src/projects/taskOrder";

const ORDER = ["a", "b", "c", "d"];

describe("a project's task order", () => {
  it.each([
    ["d", "b", "before", ["a", "d", "b", "c"]],
    ["a", "c", "after", ["b", "c", "a", "d"]],
    ["b", "d", "after", ["a", "c", "d", "b"]],
    ["c", "c", "before", ORDER],
    ["x", "a", "before", ORDER],
    ["a", "x", "after", ORDER],
  ] as const)("moves %s to %s, %s it", (dragged, target, place, expected) => {
    expect(reorderedTasks(ORDER, dragged, target, place)).toEqual(expected);
  });

  it("moves by Alt with the arrows past the neighbour, and not past either end", () => {
    expect(keyMoveTarget(ORDER, "c", "up")).toEqual({ target: "b", place: "before" });
    expect(keyMoveTarget(ORDER, "c", "down")).toEqual({ target: "d", place: "after" });
    expect(keyMoveTarget(ORDER, "c", "nest")).toEqual({ target: "b", place: "before" });
    expect(keyMoveTarget(ORDER, "a", "up")).toBeNull();
    expect(keyMoveTarget(ORDER, "a", "nest")).toBeNull();
    expect(keyMoveTarget(ORDER, "d", "down")).toBeNull();
    expect(keyMoveTarget(ORDER, "step", "up")).toBeNull();
  });

  it("takes only Alt with an arrow", () => {
    const key = (key: string, mods: Partial<Record<"altKey" | "ctrlKey" | "metaKey" | "shiftKey", boolean>> = {}) =>
      keyMoveOf({ key, altKey: false, ctrlKey: false, metaKey: false, shiftKey: false, ...mods });
    expect([key("ArrowUp", { altKey: true }), key("ArrowDown", { altKey: true }), key("ArrowRight", { altKey: true })]).toEqual([
      "up",
      "down",
      "nest",
    ]);
    expect([key("ArrowUp"), key("ArrowUp", { altKey: true, shiftKey: true }), key("ArrowLeft", { altKey: true })]).toEqual([
      null,
      null,
      null,
    ]);
  });
});
