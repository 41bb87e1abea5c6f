import { beforeEach, describe, expect, it } from "vitest";
import { steppedZoom } from "../../src/terminals/emulatorLook";
import { cellsPerRow, effectiveLayout, readLayout } from "../../src/terminals/gridLayout";
import { folderFromOsc7 } from "../../src/terminals/osc7";
import { paneTitle, readPanes, writePanes, type Pane } from "../../src/terminals/paneList";

const pane = (id: string, fields: Partial<Pane> = {}): Pane => ({ id, label: "", cwd: "", ...fields });
const shape = (rows: { cells: { paneId: string }[] }[]) => rows.map((row) => row.cells.map((cell) => cell.paneId));

describe("pane lists", () => {
  beforeEach(() => localStorage.clear());

  it("reads only the first sixteen panes, and nothing from a malformed list", () => {
    const twenty = Array.from({ length: 20 }, (_, i) => pane(`p${i}`));
    localStorage.setItem("zintra.terminals.panes.t", JSON.stringify(twenty));
    expect(readPanes("t").map((p) => p.id)).toEqual(twenty.slice(0, 16).map((p) => p.id));
    for (const stored of ["{", '{"id":"a"}', '[{"id":"a","label":"","cwd":"","zoom":"2"}]', '[{"id":"a","cwd":""}]']) {
      localStorage.setItem("zintra.terminals.panes.t", stored);
      expect(readPanes("t")).toEqual([]);
    }
  });

  it("writes at most sixteen panes", () => {
    writePanes(
      "t",
      Array.from({ length: 18 }, (_, i) => pane(`p${i}`)),
    );
    expect(JSON.parse(localStorage.getItem("zintra.terminals.panes.t")!)).toHaveLength(16);
  });

  it.each([
    [pane("a", { label: "  dev  ", cwd: "/srv/site" }), "zsh", "dev"],
    [pane("a", { cwd: "/srv/site//" }), "zsh", "site"],
    [pane("a", { cwd: "C:\\work\\api\\" }), "", "api"],
    [pane("a"), "zsh", "zsh"],
    [pane("a"), "", "Terminal"],
  ])("titles %o with shell %s as %s", (given, program, title) => {
    expect(paneTitle(given, program)).toBe(title);
  });
});

describe("the grid", () => {
  it("fills rows of two, two and one in a pane 1,000 pixels wide", () => {
    const layout = effectiveLayout(null, ["a", "b", "c", "d", "e"], cellsPerRow(1000));
    expect(shape(layout.rows)).toEqual([["a", "b"], ["c", "d"], ["e"]]);
  });

  it("keeps the stored places of panes that exist, each once, and places the others after them", () => {
    const stored = {
      rows: [
        {
          weight: 3,
          cells: [
            { paneId: "b", weight: 1 },
            { paneId: "gone", weight: 1 },
            { paneId: "b", weight: 2 },
          ],
        },
      ],
    };
    expect(shape(effectiveLayout(stored, ["a", "b"], Infinity).rows)).toEqual([["b", "a"]]);
  });

  it("puts one pane a row in a pane narrower than one cell, or not measured as positive", () => {
    expect(cellsPerRow(300)).toBe(1);
    expect(cellsPerRow(0)).toBe(1);
    expect(cellsPerRow(null)).toBe(Infinity);
  });

  it("reads a stored layout with a bad weight or an empty row as none", () => {
    localStorage.setItem("zintra.terminals.grid.t", JSON.stringify({ rows: [{ weight: 0, cells: [{ paneId: "a", weight: 1 }] }] }));
    expect(readLayout("t")).toBeNull();
    localStorage.setItem("zintra.terminals.grid.t", JSON.stringify({ rows: [{ weight: 1, cells: [] }] }));
    expect(readLayout("t")).toBeNull();
  });
});

describe("shell reports and zoom", () => {
  it.each([
    ["file://host/home/me/my%20site", "/home/me/my site"],
    ["file:///C:/Users/me/my%20docs", "C:/Users/me/my docs"],
    ["file://host", null],
    ["http://host/tmp", null],
    ["file://host/bad%E0%A4%A", null],
  ])("reads %s as %s", (value, folder) => {
    expect(folderFromOsc7(value)).toBe(folder);
  });

  it("steps the font within 7 to 40", () => {
    expect(steppedZoom(13, 0, 1)).toBe(1);
    expect(steppedZoom(13, 27, 1)).toBe(27);
    expect(steppedZoom(13, -6, -1)).toBe(-6);
  });
});
