import type { MutableRefObject } from "react";
import { t } from "../appearance/i18n";
import type { GridSize } from "../layout/geometry";
import { activeTab, focusedPane } from "../layout/layout";
import type { Workspace } from "../layout/model";
import * as W from "../layout/workspace";
import { NotificationBell } from "../notifications/NotificationCentre";
import { Icon, type IconName } from "../widgets/icons";
import { LayoutGlyph } from "./LayoutPicker";
import { SyncState } from "./SyncState";
import { TabStrip } from "./TabStrip";
import type { WorkspaceChange } from "./useWorkspace";
import { windowDragHandlers, WindowControls } from "../widgets/windowControls";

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

function BarButton(props: { icon: IconName; label: string; testId?: string; disabled?: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      className="bar-button"
      data-testid={props.testId}
      aria-label={props.label}
      title={props.label}
      disabled={props.disabled}
      onClick={props.onClick}
    >
      <Icon name={props.icon} />
    </button>
  );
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
        <BarButton icon="sidebar" label={sidebarLabel} onClick={onToggleSidebar} />
        <BarButton icon="home" label={t("common:titlebar.dashboard")} onClick={onDashboard} />
        <BarButton icon="back" label={t("common:titlebar.back")} testId="nav-back" disabled={!canBack} onClick={onBack} />
        <BarButton icon="forward" label={t("common:titlebar.forward")} testId="nav-forward" disabled={!canForward} onClick={onForward} />
      </div>
      <TabStrip workspace={workspace} change={change} />
      <span className="title-bar__spacer" data-drag-region />
      <SyncState />
      <LayoutGlyph layout={group.layout} sizeRef={gridSize} onApply={(c, r) => change((ws) => W.applyGrid(ws, c, r))} />
      <NotificationBell />
      <WindowControls />
    </header>
  );
}
