import { beforeEach, describe, expect, it } from "vitest";
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { defaultBoard, readBoard, snapSize, tileSpan, useBoardLayout } from "../../src/today/boardLayout";

describe("the Today board", () => {
  it.each([
    ["week", "small", "large"],
    ["schedule", "small", "medium"],
    ["openThreads", "full", "medium"],
    ["habits", "full", "large"],
    ["zintra", "large", "large"],
  ] as const)("snaps %s at %s to %s", (id, size, expected) => {
    expect(snapSize(id, size)).toBe(expected);
  });

  it("reads a stored board, dropping unknown and repeated widgets", () => {
    expect(
      readBoard([
        { id: "week", size: "small" },
        { id: "nope", size: "small" },
        { id: "week", size: "full" },
        { id: "habits", size: "huge" },
      ]),
    ).toEqual([
      { id: "week", size: "large" },
      { id: "habits", size: "small" },
    ]);
    expect(readBoard("not a list")).toEqual(defaultBoard());
  });

  it.each([
    ["small", 4, 1, 1],
    ["medium", 4, 2, 1],
    ["large", 1, 1, 2],
    ["full", 2, 2, 2],
  ] as const)("places %s in %i columns as %i × %i", (size, columns, wide, tall) => {
    expect(tileSpan(size, columns)).toEqual({ columns: wide, rows: tall });
  });

  describe("its operations", () => {
    let board: ReturnType<typeof useBoardLayout>;
    function Probe() {
      board = useBoardLayout();
      return null;
    }
    beforeEach(() => {
      localStorage.clear();
      (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
      act(() => createRoot(document.createElement("div")).render(createElement(Probe)));
    });
    const ids = () => board.tiles.map((tile) => tile.id);

    it("adds nothing twice, moves within range only, and resets after everything was removed", () => {
      const before = ids();
      act(() => board.add("week"));
      expect(ids()).toEqual(before);
      act(() => board.move(0, 99));
      expect(ids()).toEqual(before);
      act(() => board.move(0, 2));
      expect(ids().slice(0, 3)).toEqual([before[1], before[2], before[0]]);
      act(() => before.forEach((id) => board.remove(id)));
      expect(ids()).toEqual([]);
      expect(JSON.parse(localStorage.getItem("zintra.dashboard.v2")!)).toEqual([]);
      act(() => board.reset());
      expect(ids()).toEqual(before);
    });
  });
});
