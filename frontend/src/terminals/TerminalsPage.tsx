// The terminals page: up to sixteen of the user's own shells side by side in a grid.
import { useState } from "react";
import { t } from "../appearance/i18n";
import type { PageProps } from "../shell/pageTypes";
import { usePaneSize } from "../shell/paneSize";
import { EmptyState } from "../widgets/EmptyState";
import { Header } from "../widgets/Header";
import { cellsPerRow, effectiveLayout, readLayout, withoutPane, writeLayout, type GridLayout } from "./gridLayout";
import { MAX_PANES, newPane, readPanes, writePanes, type Pane } from "./paneList";
import { TerminalPane } from "./TerminalPane";
import { disposeSessions } from "./terminalSession";
import "./terminals.css";

function usePanes(tabId: string) {
  const [panes, setPanes] = useState<Pane[]>(() => readPanes(tabId));
  const [stored, setStored] = useState<GridLayout | null>(() => readLayout(tabId));
  const savePanes = (next: Pane[]) => {
    writePanes(tabId, next);
    setPanes(next);
  };
  const saveLayout = (next: GridLayout | null) => {
    writeLayout(tabId, next);
    setStored(next);
  };
  return { panes, stored, savePanes, saveLayout };
}

export default function TerminalsPage({ tabId }: PageProps) {
  const { panes, stored, savePanes, saveLayout } = usePanes(tabId);
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const [folders, setFolders] = useState<Record<string, string>>({});
  const { width } = usePaneSize();
  const layout = effectiveLayout(
    stored,
    panes.map((pane) => pane.id),
    cellsPerRow(width),
  );
  const full = panes.length >= MAX_PANES;

  const openPane = () => {
    if (!full) savePanes([...panes, newPane()]);
  };
  const closePane = (pane: Pane) => {
    disposeSessions([pane.id]);
    if (focusedId === pane.id) setFocusedId(null);
    setFolders(({ [pane.id]: _forgotten, ...rest }) => rest);
    savePanes(panes.filter((other) => other.id !== pane.id));
    saveLayout(withoutPane(layout, pane.id));
  };
  const changePane = (changed: Pane) => savePanes(panes.map((pane) => (pane.id === changed.id ? changed : pane)));
  const byId = new Map(panes.map((pane) => [pane.id, pane]));
  const rows = focusedId
    ? layout.rows
        .map((row) => ({ weight: 1, cells: row.cells.filter((cell) => cell.paneId === focusedId).map((cell) => ({ ...cell, weight: 1 })) }))
        .filter((row) => row.cells.length > 0)
    : layout.rows;

  const newButton = (
    <button
      type="button"
      className="button button--primary"
      disabled={full}
      title={full ? t("terminals:page.full", { count: MAX_PANES }) : undefined}
      onClick={openPane}
    >
      {t("terminals:page.newTerminal")}
    </button>
  );

  return (
    <div className="page terminals-page" data-testid="page-terminals">
      <Header title={t("terminals:page.title")} actions={newButton} />
      {full && (
        <p className="terminals-page__note" role="status">
          {t("terminals:page.full", { count: MAX_PANES })}
        </p>
      )}
      {panes.length === 0 ? (
        <EmptyState
          title={t("terminals:page.emptyTitle")}
          body={
            <>
              <p>{t("terminals:page.emptyBody", { count: MAX_PANES })}</p>
              <p>{t("terminals:page.emptyPrivate")}</p>
            </>
          }
          action={{ label: t("terminals:page.open"), onClick: openPane }}
        />
      ) : (
        <div className="terminals-grid" data-testid="terminals-grid">
          {rows.map((row) => (
            <div key={row.cells[0].paneId} className="terminals-grid__row" style={{ flexGrow: row.weight }}>
              {row.cells.map((cell) => {
                const pane = byId.get(cell.paneId)!;
                return (
                  <div key={pane.id} className="terminals-grid__cell" style={{ flexGrow: cell.weight }}>
                    <TerminalPane
                      pane={pane}
                      focused={focusedId === pane.id}
                      folder={folders[pane.id]}
                      onFolder={(folder) => setFolders((current) => ({ ...current, [pane.id]: folder }))}
                      onChange={changePane}
                      onToggleFocus={() => setFocusedId((current) => (current === pane.id ? null : pane.id))}
                      onClose={() => closePane(pane)}
                    />
                  </div>
                );
              })}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
