import { useState } from "react";
import { t } from "../appearance/i18n";
import type { AccountUser } from "../account/account";
import { createCell, guardedJson, isStringList, parseFlag } from "../storage/cell";
import { useModuleStore } from "../storage/moduleStore";
import { classNames } from "../widgets/classNames";
import { middleClick } from "../widgets/pointer";
import { useResizableWidth } from "../widgets/useResizableWidth";
import { BrandMark, Icon } from "../widgets/icons";
import { openSearch, settingsOverlay } from "../frame/overlays";
import type { PageKind } from "../frame/pageKinds";
import { SIDEBAR_WORKSPACE_PAGES } from "./pages";
import { pageLabel } from "../frame/pageKinds";
import { useTasksDueToday } from "./tasksBadge";
import { useAccountFooter, type FooterStatus } from "./accountFooter";
import { useStartDrag } from "./DragController";
import { sidebarPins } from "../frame/pins";

export const SIDEBAR_MIN = 220;
export const SIDEBAR_MAX = 360;
export const SIDEBAR_DEFAULT = 240;
export const SIDEBAR_COLLAPSED = 64;

export const sidebarCollapsedCell = createCell<boolean>({ key: "zintra.sidebarCollapsed", defaultValue: false, parse: parseFlag });
type FoldableGroup = "workspace" | "sideApps";
const foldedCell = createCell<FoldableGroup[]>({
  key: "zintra.sidebarFoldedGroups",
  defaultValue: [],
  parse: guardedJson((v): v is FoldableGroup[] => isStringList(v) && v.every((g) => g === "workspace" || g === "sideApps")),
  serialize: (v) => JSON.stringify(v),
});
interface Props {
  collapsed: boolean;
  currentPage: string;
  onNavigate: (page: PageKind) => void;
  onOpenInNewTab: (page: PageKind) => void;
  onOpenSettings: () => void;
  onStartPageDrag?: (page: PageKind) => void;
}

const STATUS_LINES: Record<FooterStatus, string> = {
  checking: "common:sidebar.checking",
  "signed-in": "common:sidebar.signedIn",
  "signed-out": "common:sidebar.signedOut",
  offline: "common:sidebar.offline",
};

/** The name the footer shows: display name, else e-mail, else a friendly stand-in. */
export function accountName(user: AccountUser | null): string {
  return user?.displayName?.trim() || user?.email || t("common:sidebar.zintraReader");
}

function NavItem({
  icon,
  label,
  hint,
  active,
  badge,
  collapsed,
  onClick,
  onMiddle,
  testId,
  dragPage,
}: {
  icon: string;
  label: string;
  hint?: string;
  active?: boolean;
  badge?: number;
  collapsed: boolean;
  onClick: () => void;
  onMiddle?: () => void;
  testId?: string;
  dragPage?: string;
}) {
  const startDrag = useStartDrag();
  const middle = onMiddle ? middleClick(onMiddle) : null;
  return (
    <button
      type="button"
      className={classNames("nav-item", active && "is-active")}
      data-testid={testId}
      aria-current={active ? "page" : undefined}
      title={collapsed ? label : undefined}
      aria-label={label}
      onClick={onClick}
      onMouseDown={(event) => {
        middle?.onMouseDown(event);
        if (dragPage) startDrag(event, { kind: "page", entry: { page: dragPage }, page: dragPage, label });
      }}
      onAuxClick={middle?.onAuxClick}
    >
      <Icon name={icon} size={17} />
      {!collapsed && <span className="nav-item__label">{label}</span>}
      {!collapsed && hint && <kbd className="nav-item__hint">{hint}</kbd>}
      {badge !== undefined &&
        badge > 0 &&
        (collapsed ? <span className="nav-item__dot" /> : <span className="nav-item__badge">{badge}</span>)}
    </button>
  );
}

export function Sidebar({ collapsed, currentPage, onNavigate, onOpenInNewTab, onOpenSettings }: Props) {
  const { width, startDrag, reset } = useResizableWidth({
    storageKey: "zintra.sidebarWidth",
    min: SIDEBAR_MIN,
    max: SIDEBAR_MAX,
    defaultWidth: SIDEBAR_DEFAULT,
  });
  const [folded, setFolded] = useState<FoldableGroup[]>(() => foldedCell.read());
  const pinned = useModuleStore(sidebarPins);
  const settingsOpen = useModuleStore(settingsOverlay).open;
  const tasksToday = useTasksDueToday();
  const footer = useAccountFooter();

  const toggleFold = (group: FoldableGroup) => {
    const next = folded.includes(group) ? folded.filter((g) => g !== group) : [...folded, group];
    setFolded(next);
    foldedCell.write(next);
  };
  const isFolded = (group: FoldableGroup) => !collapsed && folded.includes(group);

  const groupHeader = (group: FoldableGroup, label: string) =>
    !collapsed && (
      <button
        type="button"
        className="nav-group__header"
        aria-label={isFolded(group) ? t("common:sidebar.showGroup", { name: label }) : t("common:sidebar.hideGroup", { name: label })}
        aria-expanded={!isFolded(group)}
        onClick={() => toggleFold(group)}
      >
        <span>{label}</span>
        <Icon name="chevron" size={12} className={classNames("nav-group__chevron", isFolded(group) && "is-folded")} />
      </button>
    );

  const name = accountName(footer.user);
  const statusLine = footer.waiting
    ? `${t(STATUS_LINES[footer.status])} · ${t("common:sidebar.waitingToSync")}`
    : t(STATUS_LINES[footer.status]);

  return (
    <nav
      className={classNames("sidebar", collapsed && "is-collapsed")}
      style={{ width: collapsed ? SIDEBAR_COLLAPSED : width }}
      data-testid="sidebar"
      data-region
      data-arrows="vertical"
    >
      <div className="sidebar__brand">
        <BrandMark size={24} />
        {!collapsed && <span className="sidebar__brand-name">{t("common:app.name")}</span>}
      </div>
      <div className="sidebar__scroll">
        <NavItem
          icon="companion"
          label={t("common:sidebar.chat")}
          hint={t("common:sidebar.chatShortcut")}
          collapsed={collapsed}
          active={currentPage === "companion"}
          onClick={() => onNavigate("companion")}
          onMiddle={() => onOpenInNewTab("companion")}
          testId="nav-companion"
          dragPage="companion"
        />
        <NavItem
          icon="search"
          label={t("common:sidebar.search")}
          hint={t("common:sidebar.searchShortcut")}
          collapsed={collapsed}
          onClick={openSearch}
          onMiddle={() => {
            onOpenInNewTab("today");
            openSearch();
          }}
          testId="nav-search"
        />
        <div className="nav-group">
          {groupHeader("workspace", t("common:sidebar.workspace"))}
          <div className={classNames("nav-group__items", isFolded("workspace") && "is-folded")}>
            {SIDEBAR_WORKSPACE_PAGES.map((page) => (
              <NavItem
                key={page}
                icon={page}
                label={pageLabel(page)}
                collapsed={collapsed}
                active={currentPage === page}
                badge={page === "tasks" ? tasksToday : undefined}
                onClick={() => onNavigate(page)}
                onMiddle={() => onOpenInNewTab(page)}
                testId={`nav-${page}`}
                dragPage={page}
              />
            ))}
          </div>
        </div>
        {pinned.length > 0 && (
          <div className="nav-group">
            {groupHeader("sideApps", t("common:sidebar.sideApps"))}
            <div className={classNames("nav-group__items", isFolded("sideApps") && "is-folded")}>
              {pinned.map((id) => (
                <NavItem
                  key={id}
                  icon={id}
                  label={pageLabel(id)}
                  collapsed={collapsed}
                  active={currentPage === id}
                  onClick={() => onNavigate(id as PageKind)}
                  onMiddle={() => onOpenInNewTab(id as PageKind)}
                  testId={`nav-${id}`}
                  dragPage={id}
                />
              ))}
            </div>
          </div>
        )}
      </div>
      <div className="sidebar__bottom">
        <NavItem
          icon="settings"
          label={t("common:sidebar.settings")}
          collapsed={collapsed}
          active={settingsOpen}
          onClick={onOpenSettings}
          testId="nav-settings"
        />
        <div className="sidebar__account" data-testid="sidebar-account" data-status={footer.status}>
          <span className="avatar">{name.charAt(0).toUpperCase()}</span>
          {!collapsed && (
            <span className="sidebar__account-text">
              <span className="sidebar__account-name">{name}</span>
              <span className={classNames("sidebar__account-status", footer.status === "offline" && "is-offline")}>{statusLine}</span>
            </span>
          )}
        </div>
      </div>
      {!collapsed && (
        <div
          className="sidebar__resize"
          role="separator"
          aria-label={t("common:sidebar.resize")}
          onMouseDown={startDrag}
          onDoubleClick={reset}
        />
      )}
    </nav>
  );
}
