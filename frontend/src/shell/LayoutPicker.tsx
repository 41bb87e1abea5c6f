import { useRef, useState, type MutableRefObject } from "react";
import { t } from "../appearance/i18n";
import { canApplyGrid, flexSizes, type GridSize } from "../layout/geometry";
import { paneCount } from "../layout/layout";
import { MAX_PANES, type Layout } from "../layout/model";
import { classNames } from "../widgets/classNames";
import { PopoverDialog } from "../widgets/PopoverDialog";

interface Props {
  layout: Layout;
  sizeRef: MutableRefObject<GridSize | undefined>;
  onApply: (c: number, r: number) => void;
}

export function gridHint(c: number, r: number, current: number): string {
  const count = c * r;
  const head = `${c} × ${r} — `;
  if (count === 1) return head + t("common:layoutpicker.onePane");
  if (count === current) return head + t("common:layoutpicker.panes", { n: count });
  if (count > current) return head + t("common:layoutpicker.panesToFill", { n: count, count: count - current });
  return head + t("common:layoutpicker.panesTheRestFoldedInAs", { n: count });
}

/** A miniature of the columns and panes that opens the grid picker. */
export function LayoutGlyph({ layout, sizeRef, onApply }: Props) {
  const buttonRef = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const [hover, setHover] = useState<[number, number] | null>(null);
  const current = paneCount(layout);
  const columns = flexSizes(layout.cols.map((col) => col.weight));
  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className="layout-glyph"
        data-testid="layout-glyph"
        aria-label={t("common:layoutglyph.layout")}
        title={t("common:layoutglyph.layout")}
        onClick={() => setOpen((v) => !v)}
      >
        {layout.cols.map((col, c) => (
          <span key={col.id} className="layout-glyph__col" style={{ flex: columns[c] }}>
            {col.rows.map((pane) => (
              <span key={pane.id} className={classNames("layout-glyph__pane", pane.id === layout.focusId && "is-focused")} />
            ))}
          </span>
        ))}
      </button>
      <PopoverDialog
        open={open}
        anchorRef={buttonRef}
        onClose={() => setOpen(false)}
        label={t("common:layoutglyph.layout")}
        className="layout-picker"
        width={196}
        align="right"
        rule="fixed"
        portal={false}
      >
        <div className="layout-picker__grid" data-arrows="both" onMouseLeave={() => setHover(null)}>
          {[1, 2, 3].map((r) =>
            [1, 2, 3].map((c) => {
              const enabled = canApplyGrid(c, r, sizeRef.current);
              const lit = hover !== null && c <= hover[0] && r <= hover[1];
              return (
                <button
                  key={`${c}x${r}`}
                  type="button"
                  data-testid={`grid-${c}x${r}`}
                  className={classNames("layout-picker__cell", lit && "is-lit")}
                  disabled={!enabled}
                  aria-label={gridHint(c, r, current)}
                  onMouseEnter={() => setHover([c, r])}
                  onFocus={() => setHover([c, r])}
                  onClick={() => {
                    onApply(c, r);
                    setOpen(false);
                  }}
                />
              );
            }),
          )}
        </div>
        <div className="layout-picker__hint">
          {hover ? gridHint(hover[0], hover[1], current) : t("common:layoutpicker.upToPanes", { n: MAX_PANES })}
        </div>
      </PopoverDialog>
    </>
  );
}
