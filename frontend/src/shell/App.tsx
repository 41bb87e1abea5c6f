// The main window's root: the session gate, then the frame with its title bar,
// sidebar, pane grids and overlays.
import { focusHomeIfLost } from "../widgets/focusReturn";
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { SignInGate } from "../account/SignInGate";
import { logFailure } from "../bridge/commands";
import { subscribeCrossWindow } from "../bridge/subscription";
import { readPanes } from "../terminals/paneList";
import {
  contextOfRequest,
  createRequestDeduper,
  onBackRequest,
  onPageRequest,
  onPageRequestShell,
  writeCurrentPage,
  type NavigationRequest,
} from "../frame/navigation";
import type { GridSize } from "../layout/geometry";
import { currentEntry } from "../layout/entries";
import { activeTab, focusedPane, findPane, paneCount, panesInOrder } from "../layout/layout";
import type { Entry, Workspace } from "../layout/model";
import * as W from "../layout/workspace";
import { canSplit } from "../layout/geometry";
import { createCell, guardedJson, parseFlag } from "../storage/cell";
import { mainWindowFocusedCell } from "../frame/mainWindowFocus";
import { useModuleStore } from "../storage/moduleStore";
import { startPopUpWatcher } from "../notifications/notifications";
import { startDeadlineScheduler } from "../tasks/deadlineScheduler";
import { startOverlayHealing } from "../tasks/overlays";
import { useFirstListingForViews } from "../tasks/taskStore";
import { startMembershipHealing } from "../projects/healing";
import { openTour, readOnboarding, tourIsDue } from "../onboarding/onboarding";
import { TourOverlay } from "../onboarding/TourOverlay";
import { UpdateBanner } from "../updates/UpdateBanner";
import { startBackgroundUpdateChecks } from "../updates/updateStore";
import { startApplyingVoiceSettings } from "../voice/applySettings";
import { ConfirmDialog } from "../widgets/ConfirmDialog";
import { Dialog } from "../widgets/Dialog";
import { DragProvider } from "./DragController";
import { closeSearch, closeSettings, onboardingOverlay, openSearch, openSettings, searchOverlay, settingsOverlay } from "../frame/overlays";
import { isPageKind, type PageKind } from "../frame/pageKinds";
import { PaneGrid } from "./PaneGrid";
import { useSessionGate } from "./session";
import { useShellShortcuts } from "./shortcuts";
import { Sidebar, sidebarCollapsedCell } from "./Sidebar";
import { entryTitle } from "./TabStrip";
import { TitleBar } from "./TitleBar";
import { PlainTitleBar } from "../widgets/windowControls";
import { useWorkspace, type WorkspaceChange } from "./useWorkspace";

const SettingsPanel = lazy(() => import("../settings/SettingsPanel"));
const SearchPanel = lazy(() => import("../search/SearchPanel"));

// Every start of the main window begins without an active chat conversation.
createCell<string>({ key: "zintra.activeConversationId", defaultValue: "" }).remove();

const hintSeenCell = createCell<boolean>({ key: "zintra.panes.hintSeen", defaultValue: false, parse: parseFlag });

/** Open terminals of a tab, as the terminals page stores them. */
function terminalCount(tabId: string): number {
  const cell = createCell<unknown[]>({ key: `zintra.terminals.panes.${tabId}`, defaultValue: [], parse: guardedJson(Array.isArray) });
  return cell.read().length;
}

function useMainWindowFocus(): void {
  useEffect(() => {
    const write = () => mainWindowFocusedCell.write(document.visibilityState === "visible" && document.hasFocus());
    write();
    window.addEventListener("focus", write);
    window.addEventListener("blur", write);
    document.addEventListener("visibilitychange", write);
    return () => {
      window.removeEventListener("focus", write);
      window.removeEventListener("blur", write);
      document.removeEventListener("visibilitychange", write);
    };
  }, []);
}

/** Every tab of every group, with the group's label for groups not shown. */
function searchTabs(ws: Workspace) {
  return ws.groups.flatMap((group) =>
    panesInOrder(group.layout).flatMap((pane) =>
      pane.tabs.map((tab) => {
        const entry = currentEntry(tab);
        return {
          tabId: tab.id,
          page: entry.page,
          title: entry.title?.trim() ?? "",
          groupName: group.id === ws.activeId ? undefined : W.slotLabel(ws, group, entryTitle),
        };
      }),
    ),
  );
}

/** Ends the shells of terminal panes that no open terminals tab holds any more. */
function useTerminalReaping(ws: Workspace): void {
  const terminalTabs = searchTabs(ws)
    .filter((tab) => tab.page === "terminals")
    .map((tab) => tab.tabId)
    .join(" ");
  useEffect(() => {
    // No parking element: no session was ever made, and the emulator need not load.
    if (!document.querySelector("[data-terminal-parking]")) return;
    const keep = new Set(terminalTabs.split(" ").flatMap((tabId) => (tabId ? readPanes(tabId).map((pane) => pane.id) : [])));
    logFailure(
      import("../terminals/terminalSession").then(({ reapSessions }) => reapSessions(keep)),
      "reap terminal sessions",
    );
  }, [terminalTabs]);
}

interface PendingGuard {
  count: number;
  action: () => void;
}

/** The jobs that run while a user is signed in: the frame exists only then. */
function useSignedInJobs(): void {
  // The frame's views and jobs all read the tasks, and ask for them only once the whole
  // frame is committed: they take the listing begun before.
  useFirstListingForViews();
  useEffect(() => {
    const stops = [startDeadlineScheduler(), startPopUpWatcher(), startOverlayHealing(), startMembershipHealing()];
    if (tourIsDue(readOnboarding())) openTour();
    return () => stops.forEach((stop) => stop());
  }, []);
}

function Frame({ userKey }: { userKey: string }) {
  useSignedInJobs();
  const { workspace, change } = useWorkspace();
  useTerminalReaping(workspace);
  const latest = useRef<Workspace>(workspace);
  latest.current = workspace;
  const gridSize = useRef<GridSize | undefined>(undefined);
  const [collapsed, setCollapsed] = useState(() => sidebarCollapsedCell.read());
  const [guard, setGuard] = useState<PendingGuard | null>(null);
  const [hintSeen, setHintSeen] = useState(() => hintSeenCell.read());
  const settings = useModuleStore(settingsOverlay);
  const searchOpen = useModuleStore(searchOverlay);
  const tourOpen = useModuleStore(onboardingOverlay);
  const mounted = useRef(new Set<string>());
  mounted.current.add(workspace.activeId);

  const shown = W.shownGroup(workspace);
  const focused = focusedPane(shown.layout);
  const currentPage = currentEntry(activeTab(focused)).page;

  useEffect(() => writeCurrentPage(currentPage), [currentPage]);

  /** Runs a pane's navigation, asking first when it would end open terminals. */
  const guarded = useCallback((action: () => void, paneId?: string) => {
    const ws = latest.current;
    const group = paneId ? W.groupOfPane(ws, paneId) : W.shownGroup(ws);
    const pane = group && (paneId ? findPane(group.layout, paneId) : focusedPane(group.layout));
    if (!pane) return action();
    const tab = activeTab(pane);
    const count = currentEntry(tab).page === "terminals" ? terminalCount(tab.id) : 0;
    if (count > 0) setGuard({ count, action });
    else action();
  }, []);

  const navigateTo = useCallback((entry: Entry) => guarded(() => change((ws) => W.navigate(ws, entry))), [change, guarded]);

  const firstDelivery = useMemo(() => createRequestDeduper(), []);
  const handleRequest = useCallback(
    (request: NavigationRequest) => {
      if (!firstDelivery(request)) return;
      if (request.page === "settings") {
        openSettings(request.settingsSection, request.categoryIntent);
        return;
      }
      if (!isPageKind(request.page)) return;
      navigateTo({ page: request.page, seed: request.seed, context: contextOfRequest(request) });
    },
    [navigateTo, firstDelivery],
  );

  useEffect(() => {
    const stops = [
      onPageRequest(handleRequest),
      onPageRequestShell(handleRequest),
      onBackRequest(() => guarded(() => change((ws) => W.back(ws)))),
    ];
    stops.push(
      subscribeCrossWindow("zintra://open-side-chat", () => {
        const layout = W.shownGroup(latest.current).layout;
        const beside = canSplit(layout, layout.focusId, "horizontal", gridSize.current);
        change((current) => W.dockPage(current, { page: "companion" }, beside));
      }),
    );
    return () => stops.forEach((stop) => stop());
  }, [handleRequest, guarded, change]);

  useShellShortcuts({
    openSearch,
    openChat: () => navigateTo({ page: "companion" }),
    selectRelative: (delta) => change((ws) => W.selectRelative(ws, delta)),
    splitRight: () =>
      change((ws) => {
        const layout = W.shownGroup(ws).layout;
        return canSplit(layout, layout.focusId, "horizontal", gridSize.current) ? W.split(ws, "right") : ws;
      }),
    splitBelow: () =>
      change((ws) => {
        const layout = W.shownGroup(ws).layout;
        return canSplit(layout, layout.focusId, "vertical", gridSize.current) ? W.split(ws, "bottom") : ws;
      }),
    closeTab: () => {
      const tab = activeTab(focusedPane(W.shownGroup(latest.current).layout));
      change((ws) => W.closeTab(ws, tab.id));
    },
  });

  const severalPanes = workspace.groups.some((group) => paneCount(group.layout) > 1);
  useEffect(() => {
    if (severalPanes && !hintSeen) {
      hintSeenCell.write(true);
      setHintSeen(true);
    }
  }, [severalPanes, hintSeen]);

  const toggleSidebar = () => {
    setCollapsed((value) => {
      sidebarCollapsedCell.write(!value);
      return !value;
    });
  };

  const openInNewTab = (page: PageKind) => change((ws) => W.newTab(ws, { page }));
  const groupsToRender = useMemo(
    () => workspace.groups.filter((group) => mounted.current.has(group.id)),
    [workspace.groups, workspace.activeId],
  );

  return (
    <DragProvider workspace={workspace} change={change} gridSize={gridSize}>
      <div className="frame" data-testid="shell-frame">
        <TitleBar
          workspace={workspace}
          change={change}
          sidebarCollapsed={collapsed}
          onToggleSidebar={toggleSidebar}
          onDashboard={() => navigateTo({ page: "today" })}
          onBack={() => guarded(() => change((ws) => W.back(ws)))}
          onForward={() => guarded(() => change((ws) => W.forward(ws)))}
          gridSize={gridSize}
        />
        <div className="frame__body">
          <Sidebar
            collapsed={collapsed}
            currentPage={settings.open ? "settings" : currentPage}
            onNavigate={(page) => navigateTo({ page })}
            onOpenInNewTab={openInNewTab}
            onOpenSettings={() => openSettings()}
          />
          <main className="workspace-area" data-region>
            {groupsToRender.map((group) => (
              <PaneGrid
                key={group.id}
                group={group}
                shown={group.id === workspace.activeId}
                userKey={userKey}
                change={change as (op: WorkspaceChange) => void}
                sizeRef={group.id === workspace.activeId ? gridSize : undefined}
              />
            ))}
          </main>
        </div>
        {!hintSeen && (
          <div className="pane-hint" role="status" data-region>
            <div>
              <div className="pane-hint__text">{t("common:panehint.dragAPageOrAnythingIn")}</div>
              <div className="pane-hint__keys">{t("common:panehint.shortcuts")}</div>
            </div>
            <button
              type="button"
              className="button button--ghost"
              onClick={() => {
                hintSeenCell.write(true);
                setHintSeen(true);
                focusHomeIfLost();
              }}
            >
              {t("common:panehint.dismiss")}
            </button>
          </div>
        )}
        <UpdateBanner />
        {searchOpen && (
          <Dialog label={t("common:searchmodal.search")} onClose={closeSearch} placement="top" className="search-dialog">
            <Suspense fallback={null}>
              <SearchPanel
                tabs={searchTabs(workspace)}
                onSelectTab={(tabId) => change((ws) => W.selectTab(ws, tabId))}
                onOpenInNewTab={({ page, context }) => {
                  if (isPageKind(page)) change((ws) => W.newTab(ws, { page, ...(context ? { context } : {}) }));
                }}
                onDone={closeSearch}
              />
            </Suspense>
          </Dialog>
        )}
        {settings.open && (
          <Dialog label={t("common:settingsmodal.settings")} onClose={closeSettings} className="settings-dialog">
            <button
              type="button"
              className="settings-dialog__close"
              data-region
              aria-label={t("common:settingsmodal.closeSettings")}
              onClick={closeSettings}
            >
              ×
            </button>
            <Suspense fallback={null}>
              <SettingsPanel
                section={settings.section}
                categoryIntent={settings.categoryIntent}
                onSection={(section) => openSettings(section)}
              />
            </Suspense>
          </Dialog>
        )}
        {tourOpen && <TourOverlay />}
        <ConfirmDialog
          open={guard !== null}
          title={t("common:terminals.closeTerminal", { count: guard?.count ?? 1 })}
          message={t("common:terminals.leavingThisPageEndsEveryShell")}
          confirmLabel={t("common:terminals.leaveAndClose")}
          onCancel={() => setGuard(null)}
          onConfirm={() => {
            const action = guard?.action;
            setGuard(null);
            action?.();
          }}
        />
      </div>
    </DragProvider>
  );
}

export default function App() {
  const { state, status, expired, recheck } = useSessionGate();
  useMainWindowFocus();
  useEffect(() => startBackgroundUpdateChecks(), []);
  useEffect(() => startApplyingVoiceSettings(), []);
  useEffect(() => {
    // Overlays belong to the workspace; the next sign-in starts without them.
    if (state !== "signed-out") return;
    closeSettings();
    closeSearch();
    onboardingOverlay.set(false);
  }, [state]);
  return (
    <div className="app-root" data-testid="zintra-root" data-session={state}>
      {state === "signed-in" ? (
        <Frame userKey={status?.userId ?? "local"} />
      ) : (
        <>
          <PlainTitleBar busy={state === "checking"} />
          {state === "signed-out" && (
            <>
              <SignInGate sessionExpired={expired} onSignedIn={() => void recheck()} />
              <UpdateBanner />
            </>
          )}
        </>
      )}
    </div>
  );
}
