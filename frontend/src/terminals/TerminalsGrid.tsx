// The grid of terminal panes: rows top to bottom and cells left to right, sized by
// their weights, with a divider between each two.
import { Fragment, useRef, type ReactNode } from "react";
import { t } from "../appearance/i18n";
import { movedCellDivider, movedRowDivider } from "./gridEdits";
import type { GridLayout } from "./gridLayout";
import { GridDivider } from "./GridDivider";

interface Props {
  layout: GridLayout;
  focusedId: string | null;
  renderPane(paneId: string): ReactNode;
  /** Shows a layout while a divider is dragged. */
  onPreview(layout: GridLayout | null): void;
  onStore(layout: GridLayout): void;
  gridRef: React.RefObject<HTMLDivElement>;
}

const shareOf = (items: { weight: number }[], index: number) => items[index].weight / (items[index].weight + items[index + 1].weight);

function focusedRows(layout: GridLayout, focusedId: string) {
  return layout.rows
    .map((row) => ({ weight: 1, cells: row.cells.filter((cell) => cell.paneId === focusedId).map((cell) => ({ ...cell, weight: 1 })) }))
    .filter((row) => row.cells.length > 0);
}

export function TerminalsGrid({ layout, focusedId, renderPane, onPreview, onStore, gridRef }: Props) {
  const start = useRef<GridLayout>(layout);
  const rows = focusedId ? focusedRows(layout, focusedId) : layout.rows;
  const dividable = focusedId === null;
  const extent = (side: "width" | "height") => () => gridRef.current?.getBoundingClientRect()[side] ?? 0;
  const dragTo = (edit: (from: GridLayout, share: number) => GridLayout) => (share: number, done: boolean) => {
    const next = edit(start.current, share);
    if (done) {
      onStore(next);
      onPreview(null);
    } else onPreview(next);
  };
  return (
    <div className="terminals-grid" data-testid="terminals-grid" ref={gridRef}>
      {rows.map((row, r) => (
        <Fragment key={row.cells[0].paneId}>
          {r > 0 && dividable && (
            <GridDivider
              orientation="horizontal"
              label={t("terminals:grid.rowDivider", { index: r })}
              share={shareOf(layout.rows, r - 1)}
              extent={extent("height")}
              onDragStart={() => (start.current = layout)}
              onDrag={dragTo((from, share) => movedRowDivider(from, r - 1, share))}
              onNudge={(share) => onStore(movedRowDivider(layout, r - 1, share))}
            />
          )}
          <div className="terminals-grid__row" style={{ flexGrow: row.weight }}>
            {row.cells.map((cell, c) => (
              <Fragment key={cell.paneId}>
                {c > 0 && dividable && (
                  <GridDivider
                    orientation="vertical"
                    label={t("terminals:grid.cellDivider", { row: r + 1, index: c })}
                    share={shareOf(row.cells, c - 1)}
                    extent={extent("width")}
                    onDragStart={() => (start.current = layout)}
                    onDrag={dragTo((from, share) => movedCellDivider(from, r, c - 1, share))}
                    onNudge={(share) => onStore(movedCellDivider(layout, r, c - 1, share))}
                  />
                )}
                <div className="terminals-grid__cell" style={{ flexGrow: cell.weight }}>
                  {renderPane(cell.paneId)}
                </div>
              </Fragment>
            ))}
          </div>
        </Fragment>
      ))}
    </div>
  );
}
