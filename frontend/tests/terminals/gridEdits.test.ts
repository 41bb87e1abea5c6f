import { beforeEach, describe, expect, it } from "vitest";
import { allowedSplits, evenedOut, movedCellDivider, movedPane, movedRowDivider } from "../../src/terminals/gridEdits";
import type { GridLayout } from "../../src/terminals/gridLayout";
import { panesOf, presetOf, readPresets, type LayoutPreset } from "../../src/terminals/layoutPresets";
import { paneTitle, type Pane } from "../../src/terminals/paneList";

const grid = (...rows: (string[] | { weight: number; cells: [string, number][] })[]): GridLayout => ({
  rows: rows.map((row) =>
    Array.isArray(row)
      ? { weight: 1, cells: row.map((paneId) => ({ paneId, weight: 1 })) }
      : { weight: row.weight, cells: row.cells.map(([paneId, weight]) => ({ paneId, weight })) },
  ),
});
const shape = (layout: GridLayout) => layout.rows.map((row) => row.cells.map((cell) => cell.paneId));
const cellWeights = (layout: GridLayout, row = 0) => layout.rows[row].cells.map((cell) => +cell.weight.toFixed(4));

describe("dividers", () => {
  it.each([
    ["a drag right by a tenth of the total", 0.1, [1.3, 0.7, 1]],
    ["a drag far left, stopped at 12 % of the total", -5, [0.36, 1.64, 1]],
    ["a drag far right, stopped where the neighbour keeps 12 %", 5, [1.64, 0.36, 1]],
    ["one arrow-key nudge", 0.02, [1.06, 0.94, 1]],
  ])("moves the pair on both sides after %s, keeping its sum", (_, share, weights) => {
    expect(cellWeights(movedCellDivider(grid(["a", "b", "c"]), 0, 0, share))).toEqual(weights);
  });

  it("keeps a pair of small weights at half each when 12 % of the total is more than half the pair", () => {
    const layout = grid({
      weight: 1,
      cells: [
        ["a", 0.1],
        ["b", 0.1],
        ["c", 5],
      ],
    });
    expect(cellWeights(movedCellDivider(layout, 0, 0, -1))).toEqual([0.1, 0.1, 5]);
  });

  it("moves rows the same way and leaves the cells alone", () => {
    const moved = movedRowDivider(grid(["a", "b"], ["c"]), 0, -0.25);
    expect(moved.rows.map((row) => row.weight)).toEqual([0.5, 1.5]);
    expect(shape(moved)).toEqual([["a", "b"], ["c"]]);
  });

  it("evens out every row and cell", () => {
    const layout = evenedOut(
      grid(
        {
          weight: 3,
          cells: [
            ["a", 2],
            ["b", 5],
          ],
        },
        { weight: 0.5, cells: [["c", 9]] },
      ),
    );
    expect(layout).toEqual(grid(["a", "b"], ["c"]));
  });
});

describe("moving a pane onto another", () => {
  const start = () =>
    grid(
      {
        weight: 2,
        cells: [
          ["a", 3],
          ["b", 1],
        ],
      },
      ["c"],
    );

  it("swaps the two in the centre, each taking the other's weight", () => {
    expect(movedPane(start(), "a", "c", "center")).toEqual(
      grid(
        {
          weight: 2,
          cells: [
            ["c", 3],
            ["b", 1],
          ],
        },
        ["a"],
      ),
    );
  });

  it("puts the pane beside the target in its row, evening that row", () => {
    expect(movedPane(start(), "c", "b", "left")).toEqual(
      grid({
        weight: 2,
        cells: [
          ["a", 1],
          ["c", 1],
          ["b", 1],
        ],
      }),
    );
    expect(shape(movedPane(start(), "a", "b", "right"))).toEqual([["b", "a"], ["c"]]);
  });

  it("makes the pane a row of its own above or below the target's row, evening the rows", () => {
    expect(movedPane(start(), "b", "c", "bottom")).toEqual(grid({ weight: 1, cells: [["a", 3]] }, ["c"], ["b"]));
    expect(shape(movedPane(start(), "c", "a", "top"))).toEqual([["c"], ["a", "b"]]);
  });

  it("allows a side split only where another 340-pixel cell fits, and a stack only where a 120-pixel row does", () => {
    const layout = grid(["a", "b"], ["c"]);
    expect(allowedSplits(layout, "c", "a", { width: 1000, height: 300 })).toEqual({ horizontal: false, vertical: true });
    expect(allowedSplits(layout, "b", "a", { width: 700, height: 200 })).toEqual({ horizontal: true, vertical: false });
  });
});

describe("layout presets", () => {
  beforeEach(() => localStorage.clear());
  const pane = (id: string, label = "", cwd = ""): Pane => ({ id, label, cwd });

  it("saves panes by index with their folders and loads them as new panes in the same shape", () => {
    const panes = [pane("a", "api", "/srv/api"), pane("b"), pane("c", "", "/srv/web")];
    const layout = grid(
      {
        weight: 2,
        cells: [
          ["c", 1],
          ["a", 3],
        ],
      },
      ["b"],
    );
    const preset = presetOf("  Dev setup ", panes, layout, (p) => (p.id === "b" ? "/home/me/notes" : p.cwd));
    expect(preset.name).toBe("Dev setup");
    expect(preset.panes).toEqual([
      { label: "api", cwd: "/srv/api" },
      { label: "", cwd: "/home/me/notes" },
      { label: "", cwd: "/srv/web" },
    ]);
    expect(preset.shape).toEqual({
      rows: [
        {
          weight: 2,
          cells: [
            { index: 2, weight: 1 },
            { index: 0, weight: 3 },
          ],
        },
        { weight: 1, cells: [{ index: 1, weight: 1 }] },
      ],
    });
    const loaded = panesOf(preset);
    expect(loaded.panes.map((p) => [p.label, p.cwd])).toEqual([
      ["api", "/srv/api"],
      ["", "/home/me/notes"],
      ["", "/srv/web"],
    ]);
    expect(loaded.panes.some((p) => ["a", "b", "c"].includes(p.id))).toBe(false);
    const [first, second, third] = loaded.panes.map((p) => p.id);
    expect(loaded.layout).toEqual(
      grid(
        {
          weight: 2,
          cells: [
            [third, 1],
            [first, 3],
          ],
        },
        [second],
      ),
    );
  });

  it("drops cells of missing panes and gives no layout when nothing of the shape is left", () => {
    const preset: LayoutPreset = {
      id: "p",
      name: "n",
      panes: [{ label: "", cwd: "" }],
      shape: { rows: [{ weight: 1, cells: [{ index: 4, weight: 1 }] }] },
    };
    expect(panesOf(preset).layout).toBeNull();
    expect(panesOf({ ...preset, shape: undefined }).layout).toBeNull();
  });

  it("reads a stored list with any malformed preset as empty", () => {
    const good = { id: "p", name: "n", panes: [{ label: "", cwd: "" }] };
    localStorage.setItem("zintra.terminals.presets", JSON.stringify([good]));
    expect(readPresets()).toEqual([good]);
    for (const bad of [
      { ...good, panes: [{ label: "" }] },
      { ...good, shape: { rows: [{ weight: 1, cells: [{ index: -1, weight: 1 }] }] } },
    ]) {
      localStorage.setItem("zintra.terminals.presets", JSON.stringify([good, bad]));
      expect(readPresets()).toEqual([]);
    }
    localStorage.setItem("zintra.terminals.presets", "{");
    expect(readPresets()).toEqual([]);
  });

  it("titles a pane without label or folder by its shell's name, not its path", () => {
    expect(paneTitle(pane("a"), "/usr/bin/zsh")).toBe("zsh");
  });
});
