import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type MutableRefObject } from "react";
import { t } from "../appearance/i18n";
import { flexSizes, resizeColumns, resizeRows, type GridSize } from "../layout/geometry";
import { activeTab, paneCount } from "../layout/layout";
import { GUTTER, type Group, type Pane } from "../layout/model";
import * as W from "../layout/workspace";
import { classNames } from "../widgets/classNames";
import { useStartDrag } from "./DragController";
import { Icon } from "../widgets/icons";
import { PageHost } from "./PageHost";
import { pageLabel } from "../frame/pageKinds";
import { currentEntry } from "../layout/entries";
import { GUTTER_REM, PaneSizeContext, sizeClassOf } from "../frame/paneSize";
import type { WorkspaceChange } from "./useWorkspace";

interface GridProps {
  group: Group;
  shown: boolean;
  userKey: string;
  change: (operation: WorkspaceChange) => void;
  sizeRef?: MutableRefObject<GridSize | undefined>;
}

function useElementWidth<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState<number | null>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => setWidth(entry.contentRect.width));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, width };
}

/** Drags a gutter: reports pointer movement since the press until release. */
function startGutterDrag(event: ReactMouseEvent, axis: "x" | "y", onDelta: (delta: number) => void) {
  if (event.button !== 0) return;
  event.preventDefault();
  let last = axis === "x" ? event.clientX : event.clientY;
  const onMove = (e: MouseEvent) => {
    const now = axis === "x" ? e.clientX : e.clientY;
    if (now !== last) onDelta(now - last);
    last = now;
  };
  const onUp = () => {
    window.removeEventListener("mousemove", onMove);
    window.removeEventListener("mouseup", onUp);
    document.body.classList.remove("is-resizing");
  };
  document.body.classList.add("is-resizing");
  window.addEventListener("mousemove", onMove);
  window.addEventListener("mouseup", onUp);
}

/** The pane's soft shadow, cast in four bands around its rim (see shell.css). */
function PaneRim() {
  return (
    <>
      {(["top", "right", "bottom", "left"] as const).map((side) => (
        <div key={side} className={`pane-rim pane-rim--${side}`} aria-hidden="true" />
      ))}
    </>
  );
}

function PaneView({
  pane,
  group,
  shown,
  userKey,
  change,
  several,
}: {
  pane: Pane;
  group: Group;
  shown: boolean;
  userKey: string;
  change: GridProps["change"];
  several: boolean;
}) {
  const { ref, width } = useElementWidth<HTMLDivElement>();
  const sizeClass = sizeClassOf(width);
  const focused = group.layout.focusId === pane.id;
  const maximised = group.layout.maxId === pane.id;
  const active = activeTab(pane);
  const startDrag = useStartDrag();
  const activeEntry = currentEntry(active);
  return (
    <div
      ref={ref}
      className={classNames("pane", focused && several && "is-focused")}
      data-testid="pane"
      data-pane-id={pane.id}
      style={{ ["--page-gutter" as string]: `${GUTTER_REM[sizeClass]}rem` }}
      onMouseDownCapture={() => {
        if (!focused) change((ws) => W.focusPane(ws, pane.id));
      }}
    >
      {several && (
        <div className={classNames("pane-controls", !focused && "is-dim")}>
          <button
            type="button"
            className="pane-controls__button pane-controls__grip"
            aria-label={t("common:paneframe.movePane")}
            title={t("common:paneframe.movePane")}
            onMouseDown={(event) =>
              startDrag(event, {
                kind: "tab",
                tabId: active.id,
                page: activeEntry.page,
                label: activeEntry.title || pageLabel(activeEntry.page),
              })
            }
          >
            <Icon name="grip" size={14} />
          </button>
          <button
            type="button"
            className="pane-controls__button"
            aria-label={maximised ? t("common:paneframe.showEveryPaneAgain") : t("common:paneframe.fillTheWindowWithThisPane")}
            title={maximised ? t("common:paneframe.showEveryPaneAgain") : t("common:paneframe.fillTheWindowWithThisPane")}
            onClick={() => change((ws) => W.toggleMaximize(ws, pane.id))}
          >
            <Icon name={maximised ? "restore" : "expand"} size={14} />
          </button>
          <button
            type="button"
            className="pane-controls__button"
            aria-label={t("common:paneframe.closePane")}
            title={t("common:paneframe.closePane")}
            onClick={() => change((ws) => W.closePane(ws, pane.id))}
          >
            <Icon name="close" size={14} />
          </button>
        </div>
      )}
      {pane.tabs.map((tab) => {
        const visible = shown && tab === active;
        return (
          <div
            key={tab.id}
            className="pane__page"
            hidden={tab !== active}
            data-tab-id={tab.id}
            data-focus-home={(visible && (focused || !several)) || undefined}
          >
            <PaneSizeContext.Provider value={{ sizeClass, width, visible }}>
              <PageHost tab={tab} userKey={userKey} change={change} />
            </PaneSizeContext.Provider>
          </div>
        );
      })}
    </div>
  );
}

/** A group's columns and panes, sized by weight, with draggable gutters between them. */
export function PaneGrid({ group, shown, userKey, change, sizeRef }: GridProps) {
  const gridRef = useRef<HTMLDivElement>(null);
  const { layout } = group;
  const several = paneCount(layout) > 1;
  const maxId = layout.maxId;

  useEffect(() => {
    const element = gridRef.current;
    if (!element || !sizeRef || !shown || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => {
      sizeRef.current = { width: entry.contentRect.width, height: entry.contentRect.height };
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [sizeRef, shown]);

  const columnFlex = flexSizes(layout.cols.map((col) => col.weight));
  const gridWidth = () => (gridRef.current?.clientWidth ?? 0) - (layout.cols.length - 1) * GUTTER;

  return (
    <div ref={gridRef} className="pane-grid" hidden={!shown} data-group-id={group.id}>
      {layout.cols.map((col, c) => {
        const rowFlex = flexSizes(col.rows.map((pane) => pane.weight));
        const hiddenColumn = maxId !== undefined && !col.rows.some((pane) => pane.id === maxId);
        return [
          c > 0 && !maxId && (
            <div
              key={`gutter-${col.id}`}
              className="gutter gutter--col"
              onMouseDown={(e) =>
                startGutterDrag(e, "x", (delta) =>
                  change((ws) => W.changeLayout(ws, group.id, (l) => resizeColumns(l, c - 1, delta, gridWidth()))),
                )
              }
            />
          ),
          <div key={col.id} className="pane-column" hidden={hiddenColumn} style={{ flex: maxId ? 1 : columnFlex[c] }}>
            {col.rows.map((pane, r) => {
              const hiddenPane = maxId !== undefined && pane.id !== maxId;
              return [
                r > 0 && !maxId && (
                  <div
                    key={`gutter-${pane.id}`}
                    className="gutter gutter--row"
                    onMouseDown={(e) => {
                      const column = (e.currentTarget.parentElement?.clientHeight ?? 0) - (col.rows.length - 1) * GUTTER;
                      startGutterDrag(e, "y", (delta) =>
                        change((ws) => W.changeLayout(ws, group.id, (l) => resizeRows(l, c, r - 1, delta, column))),
                      );
                    }}
                  />
                ),
                <div key={pane.id} className="pane-slot" hidden={hiddenPane} style={{ flex: maxId ? 1 : rowFlex[r] }}>
                  <PaneRim />
                  <PaneView pane={pane} group={group} shown={shown} userKey={userKey} change={change} several={several} />
                </div>,
              ];
            })}
          </div>,
        ];
      })}
    </div>
  );
}
