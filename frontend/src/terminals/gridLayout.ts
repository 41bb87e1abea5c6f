// The grid of a terminals tab: rows of cells with weights, stored per tab, and the
// placement of panes the stored layout does not hold yet.
export const MIN_CELL_WIDTH = 340;
export const MIN_ROW_HEIGHT = 120;

export interface GridCell {
  paneId: string;
  weight: number;
}
export interface GridRow {
  weight: number;
  cells: GridCell[];
}
export interface GridLayout {
  rows: GridRow[];
}

const storageKey = (tabId: string) => `zintra.terminals.grid.${tabId}`;
const isWeight = (value: unknown) => typeof value === "number" && Number.isFinite(value) && value > 0;

function isLayout(value: unknown): value is GridLayout {
  const rows = (value as { rows?: unknown } | null)?.rows;
  return (
    Array.isArray(rows) &&
    rows.every(
      (row) =>
        typeof row === "object" &&
        row !== null &&
        isWeight(row.weight) &&
        Array.isArray(row.cells) &&
        row.cells.length > 0 &&
        row.cells.every(
          (cell: unknown) =>
            typeof cell === "object" &&
            cell !== null &&
            typeof (cell as GridCell).paneId === "string" &&
            isWeight((cell as GridCell).weight),
        ),
    )
  );
}

export function readLayout(tabId: string): GridLayout | null {
  try {
    const stored: unknown = JSON.parse(localStorage.getItem(storageKey(tabId)) ?? "null");
    return isLayout(stored) ? stored : null;
  } catch {
    return null;
  }
}

export function writeLayout(tabId: string, layout: GridLayout | null): void {
  if (layout) localStorage.setItem(storageKey(tabId), JSON.stringify(layout));
  else localStorage.removeItem(storageKey(tabId));
}

/** How many cells fit side by side in a pane `width` pixels wide; unbounded before it is measured. */
export function cellsPerRow(width: number | null): number {
  if (width === null) return Number.POSITIVE_INFINITY;
  return width > 0 ? Math.max(1, Math.floor(width / MIN_CELL_WIDTH)) : 1;
}

export const evenly = <T extends { weight: number }>(items: T[]): T[] => items.map((item) => ({ ...item, weight: 1 }));

/** The stored rows for the panes that exist, then every other pane placed in a near-square grid. */
export function effectiveLayout(stored: GridLayout | null, paneIds: string[], limit: number): GridLayout {
  const known = new Set(paneIds);
  const placed = new Set<string>();
  let rows: GridRow[] = (stored?.rows ?? [])
    .map((row) => ({
      weight: row.weight,
      cells: row.cells.filter((cell) => {
        if (!known.has(cell.paneId) || placed.has(cell.paneId)) return false;
        placed.add(cell.paneId);
        return true;
      }),
    }))
    .filter((row) => row.cells.length > 0);
  for (const paneId of paneIds) {
    if (placed.has(paneId)) continue;
    placed.add(paneId);
    const capacity = Math.max(1, Math.min(limit, Math.ceil(Math.sqrt(placed.size))));
    const fewest = rows.reduce<GridRow | null>((best, row) => (best && best.cells.length <= row.cells.length ? best : row), null);
    if (!fewest || fewest.cells.length >= capacity) {
      rows = evenly([...rows, { weight: 1, cells: [{ paneId, weight: 1 }] }]);
    } else {
      rows = rows.map((row) => (row === fewest ? { ...row, cells: evenly([...row.cells, { paneId, weight: 1 }]) } : row));
    }
  }
  return { rows };
}
