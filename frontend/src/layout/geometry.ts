// Size rules of the pane grid: whether a split or grid fits, and gutter drags.
import { findPane, isGridAllowed, paneCount } from "./layout";
import { GUTTER, MAX_PANES, MIN_COLUMN_WIDTH, MIN_ROW_HEIGHT, type Layout } from "./model";

export interface GridSize {
  width: number;
  height: number;
}

export type Orientation = "horizontal" | "vertical";

export function canSplit(layout: Layout, paneId: string, orientation: Orientation, size?: GridSize): boolean {
  if (paneCount(layout) >= MAX_PANES || !findPane(layout, paneId)) return false;
  if (!size) return true;
  if (orientation === "horizontal") {
    const columns = layout.cols.length;
    return (size.width - columns * GUTTER) / (columns + 1) >= MIN_COLUMN_WIDTH;
  }
  const rows = layout.cols.find((col) => col.rows.some((pane) => pane.id === paneId))?.rows.length ?? 1;
  return (size.height - rows * GUTTER) / (rows + 1) >= MIN_ROW_HEIGHT;
}

export function canApplyGrid(c: number, r: number, size?: GridSize): boolean {
  if (!isGridAllowed(c, r)) return false;
  if (!size) return true;
  return (size.width - (c - 1) * GUTTER) / c >= MIN_COLUMN_WIDTH && (size.height - (r - 1) * GUTTER) / r >= MIN_ROW_HEIGHT;
}

/** Moves weight between two neighbours by a pointer delta, keeping both at or above the minimum. */
export function shiftWeights(weights: number[], boundary: number, delta: number, space: number, minPixels: number): number[] {
  if (boundary < 0 || boundary + 1 >= weights.length || space <= 0) return weights;
  const total = weights.reduce((sum, w) => sum + w, 0);
  const units = (delta / space) * total;
  const min = (minPixels / space) * total;
  const pair = weights[boundary] + weights[boundary + 1];
  if (pair < 2 * min) return weights;
  let first = weights[boundary] + units;
  first = Math.min(Math.max(first, min), pair - min);
  const next = [...weights];
  next[boundary] = first;
  next[boundary + 1] = pair - first;
  return next;
}

export function resizeColumns(layout: Layout, boundary: number, delta: number, space: number): Layout {
  const weights = shiftWeights(
    layout.cols.map((col) => col.weight),
    boundary,
    delta,
    space,
    MIN_COLUMN_WIDTH,
  );
  if (weights.every((w, i) => w === layout.cols[i].weight)) return layout;
  return { ...layout, cols: layout.cols.map((col, i) => ({ ...col, weight: weights[i] })) };
}

export function resizeRows(layout: Layout, column: number, boundary: number, delta: number, space: number): Layout {
  const col = layout.cols[column];
  if (!col) return layout;
  const weights = shiftWeights(
    col.rows.map((pane) => pane.weight),
    boundary,
    delta,
    space,
    MIN_ROW_HEIGHT,
  );
  if (weights.every((w, i) => w === col.rows[i].weight)) return layout;
  const cols = [...layout.cols];
  cols[column] = { ...col, rows: col.rows.map((pane, i) => ({ ...pane, weight: weights[i] })) };
  return { ...layout, cols };
}

/** Flex sizes proportional to the weights, normalised to an average of 1. */
export function flexSizes(weights: number[]): number[] {
  const total = weights.reduce((sum, w) => sum + w, 0);
  if (total <= 0) return weights.map(() => 1);
  return weights.map((w) => (w / total) * weights.length);
}
