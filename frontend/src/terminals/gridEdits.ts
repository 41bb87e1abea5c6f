// Changes to a terminals grid that the user makes: dividers moved, panes moved onto
// one another, weights evened out.
import type { Zone } from "../layout/model";
import { evenly, MIN_CELL_WIDTH, MIN_ROW_HEIGHT, type GridCell, type GridLayout, type GridRow } from "./gridLayout";

/** Neither side of a divided pair shrinks below this share of its list's total weight. */
export const SMALLEST_SHARE = 0.12;
/** One arrow-key press moves a divider by this share of the total weight. */
export const NUDGE = 0.02;

const total = (items: { weight: number }[]) => items.reduce((sum, item) => sum + item.weight, 0);

/**
 * The weights with the divider after `index` moved by `share` of their total: the pair
 * on both sides keeps its sum, and neither goes below 12 % of the total (or half the pair).
 */
export function movedDivider<T extends { weight: number }>(items: T[], index: number, share: number): T[] {
  const first = items[index];
  const second = items[index + 1];
  if (!first || !second) return items;
  const all = total(items);
  const pair = first.weight + second.weight;
  const least = Math.min(SMALLEST_SHARE * all, pair / 2);
  const weight = Math.min(pair - least, Math.max(least, first.weight + share * all));
  return items.map((item, at) => (at === index ? { ...item, weight } : at === index + 1 ? { ...item, weight: pair - weight } : item));
}

export const movedRowDivider = (layout: GridLayout, index: number, share: number): GridLayout => ({
  rows: movedDivider(layout.rows, index, share),
});

export const movedCellDivider = (layout: GridLayout, row: number, index: number, share: number): GridLayout => ({
  rows: layout.rows.map((each, at) => (at === row ? { ...each, cells: movedDivider(each.cells, index, share) } : each)),
});

export const evenedOut = (layout: GridLayout): GridLayout => ({
  rows: evenly(layout.rows).map((row) => ({ ...row, cells: evenly(row.cells) })),
});

export function withoutPane(layout: GridLayout, paneId: string): GridLayout {
  return {
    rows: layout.rows
      .map((row) => ({ ...row, cells: row.cells.filter((cell) => cell.paneId !== paneId) }))
      .filter((row) => row.cells.length > 0),
  };
}

const rowOf = (layout: GridLayout, paneId: string) => layout.rows.findIndex((row) => row.cells.some((cell) => cell.paneId === paneId));

function swapped(layout: GridLayout, a: string, b: string): GridLayout {
  const swap = (cell: GridCell) => (cell.paneId === a ? { ...cell, paneId: b } : cell.paneId === b ? { ...cell, paneId: a } : cell);
  return { rows: layout.rows.map((row) => ({ ...row, cells: row.cells.map(swap) })) };
}

/** The layout after `paneId` was dropped on `targetId` in `zone`. */
export function movedPane(layout: GridLayout, paneId: string, targetId: string, zone: Zone): GridLayout {
  if (paneId === targetId || rowOf(layout, paneId) < 0 || rowOf(layout, targetId) < 0) return layout;
  if (zone === "center") return swapped(layout, paneId, targetId);
  const rest = withoutPane(layout, paneId);
  const target = rowOf(rest, targetId);
  const moved: GridCell = { paneId, weight: 1 };
  if (zone === "top" || zone === "bottom") {
    const rows: GridRow[] = [...rest.rows];
    rows.splice(zone === "top" ? target : target + 1, 0, { weight: 1, cells: [moved] });
    return { rows: evenly(rows) };
  }
  return {
    rows: rest.rows.map((row, at) => {
      if (at !== target) return row;
      const cells = [...row.cells];
      const index = cells.findIndex((cell) => cell.paneId === targetId);
      cells.splice(zone === "left" ? index : index + 1, 0, moved);
      return { ...row, cells: evenly(cells) };
    }),
  };
}

/** Which splits a drop on `targetId` may make in a grid of the given size. */
export function allowedSplits(layout: GridLayout, paneId: string, targetId: string, grid: { width: number; height: number }) {
  const rest = withoutPane(layout, paneId);
  const row = rest.rows[rowOf(rest, targetId)];
  const cells = row ? row.cells.length : 0;
  return {
    horizontal: grid.width / (cells + 1) >= MIN_CELL_WIDTH,
    vertical: grid.height / (rest.rows.length + 1) >= MIN_ROW_HEIGHT,
  };
}
