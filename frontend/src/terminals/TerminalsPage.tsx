// The terminals page: up to sixteen of the user's own shells side by side in a grid.
import { useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import type { Zone } from "../layout/model";
import type { PageProps } from "../frame/pageTypes";
import { setTabAttention } from "../frame/overlays";
import { usePaneSize } from "../frame/paneSize";
import { EmptyState } from "../widgets/EmptyState";
import { Header } from "../widgets/Header";
import { Icon } from "../widgets/icons";
import { noticeFinished } from "./finishedNotice";
import { evenedOut, movedPane, withoutPane } from "./gridEdits";
import { cellsPerRow, effectiveLayout, readLayout, writeLayout, type GridLayout } from "./gridLayout";
import { LayoutsMenu } from "./LayoutsMenu";
import { panesOf, presetOf, readPresets, writePresets, type LayoutPreset } from "./layoutPresets";
import { MAX_PANES, newPane, paneTitle, readPanes, writePanes, type Pane } from "./paneList";
import { LoadPresetDialog, SavePresetDialog } from "./PresetDialogs";
import { TerminalPane } from "./TerminalPane";
import { TerminalsGrid } from "./TerminalsGrid";
import { disposeSessions, peekSession, shellFolder } from "./terminalSession";
import { usePaneMove } from "./usePaneMove";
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

/** Which panes want the user's eye; the tab carries a marker while any does. */
function useAttention(tabId: string) {
  const [waiting, setWaiting] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => setTabAttention(tabId, waiting.size > 0), [tabId, waiting]);
  useEffect(() => () => setTabAttention(tabId, false), [tabId]);
  const mark = (paneId: string, on: boolean) =>
    setWaiting((current) => {
      if (current.has(paneId) === on) return current;
      const next = new Set(current);
      if (on) next.add(paneId);
      else next.delete(paneId);
      return next;
    });
  return mark;
}

function usePresets() {
  const [presets, setPresets] = useState<LayoutPreset[]>(readPresets);
  const store = (next: LayoutPreset[]) => {
    writePresets(next);
    setPresets(next);
  };
  return {
    presets,
    add: (preset: LayoutPreset) => store([...readPresets(), preset]),
    remove: (id: string) => store(readPresets().filter((preset) => preset.id !== id)),
  };
}

/** The folder the pane's shell is in now: asked of the system, else last reported, else the pane's own. */
async function currentFolder(pane: Pane, reported: string | undefined): Promise<string> {
  const asked = await shellFolder(pane.id).catch((error) => {
    console.warn("[zintra] read terminal folder failed:", error);
    return null;
  });
  return asked || reported || pane.cwd;
}

export default function TerminalsPage({ tabId }: PageProps) {
  const { panes, stored, savePanes, saveLayout } = usePanes(tabId);
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const [folders, setFolders] = useState<Record<string, string>>({});
  const [preview, setPreview] = useState<GridLayout | null>(null);
  const [dialog, setDialog] = useState<"save" | "load" | null>(null);
  const markAttention = useAttention(tabId);
  const presets = usePresets();
  const grid = useRef<HTMLDivElement>(null);
  const { width } = usePaneSize();
  const layout = effectiveLayout(
    stored,
    panes.map((pane) => pane.id),
    cellsPerRow(width),
  );
  const full = panes.length >= MAX_PANES;
  const move = usePaneMove(grid, layout, (paneId: string, targetId: string, zone: Zone) =>
    saveLayout(movedPane(layout, paneId, targetId, zone)),
  );

  const openPane = () => {
    if (!full) savePanes([...panes, newPane()]);
  };
  const closePane = (pane: Pane) => {
    disposeSessions([pane.id]);
    if (focusedId === pane.id) setFocusedId(null);
    markAttention(pane.id, false);
    setFolders(({ [pane.id]: _forgotten, ...rest }) => rest);
    savePanes(panes.filter((other) => other.id !== pane.id));
    saveLayout(withoutPane(layout, pane.id));
  };
  const changePane = (changed: Pane) => {
    const before = panes.find((pane) => pane.id === changed.id);
    savePanes(panes.map((pane) => (pane.id === changed.id ? changed : pane)));
    if (before && before.cwd !== changed.cwd) peekSession(changed.id)?.restart(changed.cwd);
  };
  const paneAttention = (pane: Pane, on: boolean, raised: boolean) => {
    markAttention(pane.id, on);
    if (raised) noticeFinished(pane.id, paneTitle(pane, peekSession(pane.id)?.status.program), folders[pane.id] ?? pane.cwd);
  };

  const savePreset = async (name: string) => {
    setDialog(null);
    const current = await Promise.all(panes.map((pane) => currentFolder(pane, folders[pane.id])));
    const byId = new Map(panes.map((pane, index) => [pane.id, current[index]]));
    presets.add(presetOf(name, panes, layout, (pane) => byId.get(pane.id) ?? pane.cwd));
  };
  const loadPreset = (preset: LayoutPreset) => {
    setDialog(null);
    disposeSessions(panes.map((pane) => pane.id));
    panes.forEach((pane) => markAttention(pane.id, false));
    const loaded = panesOf(preset);
    setFocusedId(null);
    setFolders({});
    savePanes(loaded.panes);
    saveLayout(loaded.layout);
  };

  const byId = new Map(panes.map((pane) => [pane.id, pane]));
  const renderPane = (paneId: string) => {
    const pane = byId.get(paneId)!;
    return (
      <TerminalPane
        pane={pane}
        focused={focusedId === pane.id}
        folder={folders[pane.id]}
        onFolder={(folder) => setFolders((current) => ({ ...current, [pane.id]: folder }))}
        onChange={changePane}
        onToggleFocus={() => setFocusedId((current) => (current === pane.id ? null : pane.id))}
        onClose={() => closePane(pane)}
        onAttention={(on, raised) => paneAttention(pane, on, raised)}
        onHeaderPress={(event, title) => move.startMove(event, pane.id, title)}
      />
    );
  };

  const actions = (
    <>
      <LayoutsMenu
        canSave={panes.length > 0}
        canLoad={presets.presets.length > 0}
        canEvenOut={panes.length >= 2}
        onSave={() => setDialog("save")}
        onLoad={() => setDialog("load")}
        onEvenOut={() => saveLayout(evenedOut(layout))}
      />
      <button
        type="button"
        className="button button--primary"
        disabled={full}
        title={full ? t("terminals:page.full", { count: MAX_PANES }) : undefined}
        onClick={openPane}
      >
        {t("terminals:page.newTerminal")}
      </button>
    </>
  );

  return (
    <div className="page terminals-page" data-testid="page-terminals">
      <Header title={t("terminals:page.title")} actions={actions} />
      {full && (
        <p className="terminals-page__note" role="status">
          {t("terminals:page.full", { count: MAX_PANES })}
        </p>
      )}
      {panes.length === 0 ? (
        <EmptyState
          icon={<Icon name="terminals" size={28} />}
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
        <TerminalsGrid
          layout={preview ?? layout}
          focusedId={focusedId}
          renderPane={renderPane}
          onPreview={setPreview}
          onStore={saveLayout}
          gridRef={grid}
        />
      )}
      {move.feedback}
      {dialog === "save" && <SavePresetDialog onSave={(name) => void savePreset(name)} onClose={() => setDialog(null)} />}
      {dialog === "load" && (
        <LoadPresetDialog
          presets={presets.presets}
          onLoad={loadPreset}
          onDelete={(preset) => presets.remove(preset.id)}
          onClose={() => setDialog(null)}
        />
      )}
    </div>
  );
}
