import type { MutableRefObject } from "react";
import { t } from "../appearance/i18n";
import type { GridSize } from "../layout/geometry";
import { activeTab, focusedPane } from "../layout/layout";
import type { Workspace } from "../layout/model";
import * as W from "../layout/workspace";
import { NotificationBell } from "../notifications/NotificationCentre";
import { Icon } from "../widgets/icons";
import { LayoutGlyph } from "./LayoutPicker";
import { TabStrip } from "./TabStrip";
import type { WorkspaceChange } from "./useWorkspace";
import { windowDragHandlers, WindowControls } from "./windowControls";

interface Props {
  workspace: Workspace;
  change: (operation: WorkspaceChange) => void;
  sidebarCollapsed: boolean;
  onToggleSidebar: () => void;
  onDashboard: () => void;
  onBack: () => void;
  onForward: () => void;
  gridSize: MutableRefObject<GridSize | undefined>;
}

export function TitleBar({ workspace, change, sidebarCollapsed, onToggleSidebar, onDashboard, onBack, onForward, gridSize }: Props) {
  const group = W.shownGroup(workspace);
  const tab = activeTab(focusedPane(group.layout));
  const canBack = tab.index > 0;
  const canForward = tab.index < tab.history.length - 1;
  const sidebarLabel = sidebarCollapsed ? t("common:titlebar.expandSidebar") : t("common:titlebar.collapseSidebar");
  return (
    <header className="title-bar" data-drag-region data-testid="title-bar" data-region data-arrows="horizontal" {...windowDragHandlers}>
      <div className="title-bar__nav">
        <button type="button" className="bar-button" aria-label={sidebarLabel} title={sidebarLabel} onClick={onToggleSidebar}>
          <Icon name="sidebar" />
        </button>
        <button
          type="button"
          className="bar-button"
          aria-label={t("common:titlebar.dashboard")}
          title={t("common:titlebar.dashboard")}
          onClick={onDashboard}
        >
          <Icon name="home" />
        </button>
        <button
          type="button"
          className="bar-button"
          data-testid="nav-back"
          aria-label={t("common:titlebar.back")}
          title={t("common:titlebar.back")}
          disabled={!canBack}
          onClick={onBack}
        >
          <Icon name="back" />
        </button>
        <button
          type="button"
          className="bar-button"
          data-testid="nav-forward"
          aria-label={t("common:titlebar.forward")}
          title={t("common:titlebar.forward")}
          disabled={!canForward}
          onClick={onForward}
        >
          <Icon name="forward" />
        </button>
      </div>
      <TabStrip workspace={workspace} change={change} />
      <span className="title-bar__spacer" data-drag-region />
      <LayoutGlyph layout={group.layout} sizeRef={gridSize} onApply={(c, r) => change((ws) => W.applyGrid(ws, c, r))} />
      <NotificationBell />
      <WindowControls />
    </header>
  );
}
