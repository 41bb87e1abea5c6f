// The strip of slots in the title bar: lone pages as page slots, groups as
// chips, and the shown group spread into its tabs.
import { useEffect, useLayoutEffect, useRef, useState, type WheelEvent } from "react";
import { t } from "../appearance/i18n";
import { currentEntry, todayEntry } from "../layout/entries";
import { activeTab, focusedPane, panesInOrder, paneCount } from "../layout/layout";
import { GROUP_ICONS, HUES, MAX_GROUPS, type Entry, type Group, type Tab, type Workspace } from "../layout/model";
import * as W from "../layout/workspace";
import { createModuleStore, useModuleStore } from "../storage/moduleStore";
import { classNames } from "../widgets/classNames";
import { useContextMenuController } from "../widgets/ContextMenu";
import { middleClick } from "../widgets/pointer";
import { PopoverDialog } from "../widgets/PopoverDialog";
import { useStartDrag } from "./DragController";
import { GroupGlyph, Icon } from "../widgets/icons";
import { tabAttention } from "../frame/overlays";
import { pageLabel } from "../frame/pageKinds";
import type { WorkspaceChange } from "./useWorkspace";
import { Field } from "../widgets/forms";

interface Props {
  workspace: Workspace;
  change: (operation: WorkspaceChange) => void;
}

export const entryTitle = (entry: Entry) => entry.title || pageLabel(entry.page);

/** Delete on a focused slot or tab closes it, as the close button would. */
const closeOnDelete = (close: () => void) => (event: React.KeyboardEvent) => {
  if (event.key !== "Delete" || event.target !== event.currentTarget) return;
  event.preventDefault();
  close();
};

/** A group whose editor should open as soon as its slot is drawn ("Group this page"). */
const editorRequest = createModuleStore<string | null>(null);

/** The cross that closes a tab or a slot, without selecting it first. */
function CloseButton({ className, size, name, onClose }: { className: string; size: number; name: string; onClose: () => void }) {
  return (
    <button
      type="button"
      className={className}
      data-arrows-skip
      aria-label={t("common:tabstrip.closeTitle", { name })}
      onClick={(event) => {
        event.stopPropagation();
        onClose();
      }}
    >
      <Icon name="close" size={size} />
    </button>
  );
}

function PageSlot({ workspace, group, change }: Props & { group: Group }) {
  const menu = useContextMenuController();
  const tab = panesInOrder(group.layout)[0].tabs[0];
  const entry = currentEntry(tab);
  const title = entryTitle(entry);
  const shown = workspace.activeId === group.id;
  const attention = useModuleStore(tabAttention).has(tab.id);
  const close = () => change((ws) => W.closeTab(ws, tab.id));
  const startDrag = useStartDrag();
  const { onMouseDown: middleDown, onAuxClick } = middleClick(close);
  return (
    <div
      className={classNames("slot slot--page", shown && "is-shown", attention && "has-attention")}
      data-testid="page-slot"
      data-slot-id={group.id}
      role="tab"
      tabIndex={-1}
      aria-selected={shown}
      aria-label={t("common:tabstrip.dragOntoAnotherPageToGroup", { name: title })}
      onClick={() => change((ws) => W.selectGroup(ws, group.id))}
      onKeyDown={closeOnDelete(close)}
      onMouseDown={(event) => {
        middleDown(event);
        startDrag(event, { kind: "tab", tabId: tab.id, page: entry.page, label: title });
      }}
      onAuxClick={onAuxClick}
      onContextMenu={(event) =>
        menu.openAt(event, {
          getContextMenuItems: () => [
            {
              id: "group",
              label: t("common:tabstrip.groupThisPage"),
              onSelect: () => {
                editorRequest.set(group.id);
                change((ws) => W.groupPage(ws, group.id));
              },
            },
            { id: "close", label: t("common:tabstrip.closePage"), onSelect: close },
          ],
        })
      }
    >
      <Icon name={entry.page} size={14} />
      <span className="slot__title">{title}</span>
      <CloseButton className="slot__close" size={11} name={title} onClose={close} />
    </div>
  );
}

function TabChip({ tab, dim, active, change }: { tab: Tab; dim: boolean; active: boolean; change: Props["change"] }) {
  const title = entryTitle(currentEntry(tab));
  const startDrag = useStartDrag();
  const attention = useModuleStore(tabAttention).has(tab.id);
  const close = () => change((ws) => W.closeTab(ws, tab.id));
  return (
    <div
      className={classNames("tab", active && "is-active", dim && "is-dim")}
      data-testid="tab"
      data-tab-id={tab.id}
      role="tab"
      tabIndex={-1}
      aria-selected={active}
      aria-label={title}
      onClick={() => change((ws) => W.selectTab(ws, tab.id))}
      onKeyDown={closeOnDelete(close)}
      onMouseDown={(event) => {
        if (event.button === 1) event.preventDefault();
        startDrag(event, { kind: "tab", tabId: tab.id, page: currentEntry(tab).page, label: title });
      }}
      onAuxClick={middleClick(close).onAuxClick}
    >
      <Icon name={currentEntry(tab).page} size={13} />
      <span className="tab__title">{title}</span>
      {attention && <span className="tab__attention" aria-label={t("common:tabstrip.somethingFinished", { name: title })} />}
      <CloseButton className="tab__close" size={10} name={title} onClose={close} />
    </div>
  );
}

function GroupEditor({
  workspace,
  group,
  change,
  anchor,
  onClose,
}: Props & { group: Group; anchor: React.RefObject<HTMLElement | null>; onClose: () => void }) {
  const [name, setName] = useState(group.named ? group.name : "");
  const settle = () => {
    change((ws) => W.settleGroupName(ws, group.id, name));
    onClose();
  };
  const tabs = panesInOrder(group.layout).reduce((n, pane) => n + pane.tabs.length, 0);
  const canUngroup = workspace.groups.length + tabs - 1 <= MAX_GROUPS;
  return (
    <PopoverDialog
      open
      anchorRef={anchor}
      onClose={settle}
      label={t("common:groupeditor.name")}
      className="group-editor"
      width={248}
      align="left"
      rule="fixed"
      portal={false}
      arrows="vertical"
    >
      <Field label={t("common:groupeditor.name")}>
        <input
          className="input"
          autoFocus
          placeholder={t("common:groupeditor.groupName")}
          value={name}
          onChange={(event) => {
            setName(event.target.value);
            change((ws) => W.updateGroup(ws, group.id, { name: event.target.value }));
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter") settle();
          }}
        />
      </Field>
      <div className="field__label">{t("common:groupeditor.colour")}</div>
      <div className="group-editor__hues" data-arrows="horizontal">
        {HUES.map((hue) => (
          <button
            key={hue}
            type="button"
            className={classNames("hue-dot", `hue-${hue}`, group.color === hue && "is-active")}
            aria-label={t(`common:workspace.${hue}`)}
            onClick={() => change((ws) => W.updateGroup(ws, group.id, { color: hue }))}
          />
        ))}
      </div>
      <div className="field__label">{t("common:groupeditor.icon")}</div>
      <div className="group-editor__icons" data-arrows="horizontal">
        {GROUP_ICONS.map((icon) => (
          <button
            key={icon}
            type="button"
            className={classNames("icon-cell", group.icon === icon && "is-active")}
            aria-label={t(`common:groupicons.${icon}`)}
            aria-pressed={group.icon === icon}
            onClick={() => change((ws) => W.updateGroup(ws, group.id, { icon }))}
          >
            <GroupGlyph icon={icon} />
          </button>
        ))}
      </div>
      <div className="group-editor__actions" data-arrows="horizontal">
        <button
          type="button"
          className="button button--ghost"
          disabled={!canUngroup}
          onClick={() => {
            change((ws) => W.ungroup(ws, group.id));
            onClose();
          }}
        >
          {t("common:groupeditor.ungroup")}
        </button>
        {workspace.groups.length > 1 && (
          <button
            type="button"
            className="button button--danger-ghost"
            onClick={() => {
              change((ws) => W.closeGroup(ws, group.id));
              onClose();
            }}
          >
            {t("common:groupeditor.closeGroup")}
          </button>
        )}
      </div>
    </PopoverDialog>
  );
}

function GroupSlot({ workspace, group, change }: Props & { group: Group }) {
  const chipRef = useRef<HTMLDivElement>(null);
  const requested = useModuleStore(editorRequest) === group.id;
  const [editing, setEditing] = useState(requested);
  useEffect(() => {
    if (!requested) return;
    setEditing(true);
    editorRequest.set(null);
  }, [requested]);
  const shown = workspace.activeId === group.id;
  const label = W.slotLabel(workspace, group, entryTitle);
  const panes = panesInOrder(group.layout);
  const tabs = panes.reduce((n, pane) => n + pane.tabs.length, 0);
  const several = paneCount(group.layout) > 1;
  const attention = useModuleStore(tabAttention);
  const glow = panes.some((pane) => pane.tabs.some((tab) => attention.has(tab.id)));
  const startDrag = useStartDrag();
  const closeGroup = middleClick(() => {
    if (workspace.groups.length > 1) change((ws) => W.closeGroup(ws, group.id));
  });
  return (
    <div
      className={classNames("slot slot--group", `hue-${group.color}`, shown && "is-shown", glow && "has-attention")}
      data-testid="group-slot"
      data-slot-id={group.id}
    >
      <div
        ref={chipRef}
        className="group-chip"
        role="tab"
        tabIndex={-1}
        aria-selected={shown}
        aria-label={
          shown ? t("common:tabstrip.dragToReorderRightClickTo", { name: label }) : t("common:tabstrip.switchTo", { name: label })
        }
        onClick={() => change((ws) => W.selectGroup(ws, group.id))}
        onContextMenu={(event) => {
          event.preventDefault();
          event.stopPropagation();
          change((ws) => W.selectGroup(ws, group.id));
          setEditing((open) => !open);
        }}
        onMouseDown={(event) => {
          closeGroup.onMouseDown(event);
          startDrag(event, { kind: "slot", groupId: group.id, label });
        }}
        onAuxClick={closeGroup.onAuxClick}
      >
        <span className="group-chip__icon">
          <GroupGlyph icon={group.icon} />
        </span>
        <span className="group-chip__name">{label}</span>
        {!shown && tabs > 1 && <span className="group-chip__count">{tabs}</span>}
      </div>
      {shown && (
        <div className="group-tabs" role="tablist" aria-label={t("common:tabstrip.tabs")}>
          {panes.map((pane) =>
            pane.tabs.map((tab) => (
              <TabChip
                key={tab.id}
                tab={tab}
                active={tab === activeTab(pane)}
                dim={several && pane.id !== group.layout.focusId}
                change={change}
              />
            )),
          )}
          <button
            type="button"
            className="strip-button"
            aria-label={t("common:tabstrip.newPageInThisGroup")}
            title={t("common:tabstrip.newPageInThisGroup")}
            onClick={() => change((ws) => W.openPageInGroup(ws, todayEntry(), group.id))}
          >
            <Icon name="plus" size={13} />
          </button>
        </div>
      )}
      {editing && <GroupEditor workspace={workspace} group={group} change={change} anchor={chipRef} onClose={() => setEditing(false)} />}
    </div>
  );
}

/** Keeps the shown slot (its active tab, for a group) inside the strip's visible part. */
function useShownSlotInView(strip: React.RefObject<HTMLDivElement | null>, workspace: Workspace): void {
  const shown = W.shownGroup(workspace);
  const activeTabId = activeTab(focusedPane(shown.layout)).id;
  useLayoutEffect(() => {
    const element = strip.current;
    const slot = element?.querySelector<HTMLElement>(".slot.is-shown");
    const target = slot?.querySelector<HTMLElement>(".tab.is-active") ?? slot;
    if (!element || !target) return;
    const box = target.getBoundingClientRect();
    const view = element.getBoundingClientRect();
    // The New page button stays at the strip's right end, over the slots that pass under it.
    const reserved = element.querySelector(".tab-strip__new")?.getBoundingClientRect().width ?? 0;
    const right = view.right - reserved;
    if (box.left < view.left) element.scrollLeft -= view.left - box.left + 8;
    else if (box.right > right) element.scrollLeft += box.right - right + 8;
  }, [strip, workspace.activeId, activeTabId, workspace.groups.length]);
}

/** A mouse wheel scrolls the strip sideways, since it has no room to scroll up and down. */
function scrollSideways(event: WheelEvent<HTMLDivElement>): void {
  const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
  const factor = event.deltaMode === 1 ? 16 : 1;
  event.currentTarget.scrollLeft += delta * factor;
}

export function TabStrip({ workspace, change }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useShownSlotInView(ref, workspace);
  return (
    <div ref={ref} className="tab-strip" role="tablist" data-testid="tab-strip" onWheel={scrollSideways}>
      {workspace.groups.map((group) =>
        W.countsAsGroup(group) ? (
          <GroupSlot key={group.id} workspace={workspace} group={group} change={change} />
        ) : (
          <PageSlot key={group.id} workspace={workspace} group={group} change={change} />
        ),
      )}
      {workspace.groups.length < MAX_GROUPS && (
        <button
          type="button"
          className="strip-button tab-strip__new"
          data-testid="new-page"
          aria-label={t("common:tabstrip.newPage")}
          title={t("common:tabstrip.newPage")}
          onClick={() => change((ws) => W.addPage(ws))}
        >
          <Icon name="plus" size={14} />
        </button>
      )}
    </div>
  );
}
