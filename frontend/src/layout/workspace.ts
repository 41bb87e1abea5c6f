// Operations on the whole workspace: every pane and tab operation finds the
// group that holds its pane or tab, and the group operations shape the strip.
// Each returns a new workspace, or the same object when nothing applies.
import { t } from "../appearance/i18n";
import { cleanEntry, currentEntry, makeTab, todayEntry } from "./entries";
import { nextGroupId } from "./ids";
import * as L from "./layout";
import {
  GROUP_ICONS,
  HUES,
  MAX_GROUPS,
  MAX_PANES,
  type Entry,
  type Group,
  type GroupIcon,
  type Hue,
  type Layout,
  type Side,
  type Tab,
  type Workspace,
  type Zone,
} from "./model";

export interface DropTarget {
  paneId: string;
  zone: Zone;
}

export const countsAsGroup = (group: Group) => group.named || group.declared || L.tabCount(group.layout) > 1;

export function groupLabelNumber(position: number): string {
  return t("common:workspace.group", { n: position + 1 });
}

/** The least-used hue, avoiding the neighbours' hues while others remain; ties go to the earlier hue. */
export function pickHue(groups: readonly Group[], avoid: readonly (Hue | undefined)[]): Hue {
  const avoided = new Set(avoid.filter((hue): hue is Hue => hue !== undefined));
  const candidates = HUES.filter((hue) => !avoided.has(hue));
  const pool = candidates.length > 0 ? candidates : [...HUES];
  const uses = (hue: Hue) => groups.filter((group) => group.color === hue).length;
  return pool.reduce((best, hue) => (uses(hue) < uses(best) ? hue : best));
}

export function makeGroup(groups: readonly Group[], position: number, layout: Layout = L.freshLayout()): Group {
  return {
    id: nextGroupId(),
    name: groupLabelNumber(position),
    color: pickHue(groups, [groups[position - 1]?.color, groups[position]?.color]),
    icon: GROUP_ICONS[position % 8] as GroupIcon,
    layout,
    named: false,
    declared: false,
  };
}

export function newWorkspace(): Workspace {
  const group = makeGroup([], 0);
  return { groups: [group], activeId: group.id };
}

export function shownGroup(ws: Workspace): Group {
  return ws.groups.find((group) => group.id === ws.activeId) ?? ws.groups[0];
}

export function groupOfPane(ws: Workspace, paneId: string): Group | undefined {
  return ws.groups.find((group) => L.findPane(group.layout, paneId));
}

export function groupOfTab(ws: Workspace, tabId: string): Group | undefined {
  return ws.groups.find((group) => L.paneOfTab(group.layout, tabId));
}

function replaceGroup(ws: Workspace, group: Group): Workspace {
  const index = ws.groups.findIndex((g) => g.id === group.id);
  if (index < 0 || ws.groups[index] === group) return ws;
  const groups = [...ws.groups];
  groups[index] = group;
  return { ...ws, groups };
}

function withLayout(ws: Workspace, group: Group | undefined, change: (layout: Layout) => Layout): Workspace {
  if (!group) return ws;
  const layout = change(group.layout);
  return layout === group.layout ? ws : replaceGroup(ws, { ...group, layout });
}

/** The group of the pane, or the shown group when no pane is named. */
const groupFor = (ws: Workspace, paneId?: string) => (paneId ? groupOfPane(ws, paneId) : shownGroup(ws));

function show(ws: Workspace, groupId: string): Workspace {
  return ws.activeId === groupId ? ws : { ...ws, activeId: groupId };
}

// Pane and tab operations ---------------------------------------------------

export function navigate(ws: Workspace, entry: Entry, paneId?: string): Workspace {
  const group = groupFor(ws, paneId);
  return withLayout(ws, group, (layout) => L.navigate(layout, entry, paneId ?? layout.focusId));
}

export function back(ws: Workspace, paneId?: string): Workspace {
  const group = groupFor(ws, paneId);
  return withLayout(ws, group, (layout) => L.stepHistory(layout, -1, paneId ?? layout.focusId));
}

export function forward(ws: Workspace, paneId?: string): Workspace {
  const group = groupFor(ws, paneId);
  return withLayout(ws, group, (layout) => L.stepHistory(layout, 1, paneId ?? layout.focusId));
}

export function updateContext(ws: Workspace, patch: Record<string, string | undefined>, tabId: string): Workspace {
  return withLayout(ws, groupOfTab(ws, tabId), (layout) =>
    L.patchCurrentEntry(layout, tabId, (entry) => {
      const merged = cleanEntry({ ...entry, context: { ...entry.context, ...patch } as Record<string, string> });
      return L.entriesEqual(merged, entry) && merged.title === entry.title ? entry : merged;
    }),
  );
}

export function setTabTitle(ws: Workspace, title: string | undefined, tabId: string): Workspace {
  return withLayout(ws, groupOfTab(ws, tabId), (layout) =>
    L.patchCurrentEntry(layout, tabId, (entry) => (entry.title === title ? entry : cleanEntry({ ...entry, title }))),
  );
}

/** A page took its one-shot seed; drop it so it is not handed over again. */
export function consumeSeed(ws: Workspace, tabId: string): Workspace {
  return withLayout(ws, groupOfTab(ws, tabId), (layout) =>
    L.patchCurrentEntry(layout, tabId, (entry) => {
      if (entry.seed === undefined) return entry;
      const { seed: _seed, ...rest } = entry;
      return rest;
    }),
  );
}

export function newTab(ws: Workspace, entry: Entry, paneId?: string, title?: string): Workspace {
  const group = groupFor(ws, paneId);
  if (!group) return ws;
  const tabEntry = title === undefined ? entry : { ...entry, title };
  if (countsAsGroup(group) || ws.groups.length >= MAX_GROUPS) {
    const target = paneId && L.findPane(group.layout, paneId) ? paneId : group.layout.focusId;
    return show(
      withLayout(ws, group, (layout) => L.appendTabs(layout, target, [makeTab(tabEntry)])),
      group.id,
    );
  }
  const position = ws.groups.indexOf(group) + 1;
  const added = makeGroup(ws.groups, position, L.freshLayout(tabEntry));
  const groups = [...ws.groups];
  groups.splice(position, 0, added);
  return { groups, activeId: added.id };
}

/** A page's own "open in a new tab": the new tab goes beside the tab that asked, in its pane. */
export function newTabBeside(ws: Workspace, entry: Entry, tabId: string, title?: string): Workspace {
  const group = groupOfTab(ws, tabId);
  const pane = group && L.paneOfTab(group.layout, tabId);
  return newTab(ws, entry, pane?.id, title);
}

export function selectTab(ws: Workspace, tabId: string): Workspace {
  const group = groupOfTab(ws, tabId);
  if (!group) return ws;
  return show(
    withLayout(ws, group, (layout) => L.selectTabInLayout(layout, tabId)),
    group.id,
  );
}

export function selectRelative(ws: Workspace, delta: 1 | -1): Workspace {
  return withLayout(ws, shownGroup(ws), (layout) => L.selectRelative(layout, delta));
}

export function closeTab(ws: Workspace, tabId: string): Workspace {
  const group = groupOfTab(ws, tabId);
  if (!group) return ws;
  if (L.tabCount(group.layout) === 1) return closeGroup(ws, group.id);
  return withLayout(ws, group, (layout) => L.removeTab(layout, tabId));
}

export function focusPane(ws: Workspace, paneId: string): Workspace {
  return withLayout(ws, groupOfPane(ws, paneId), (layout) => L.focusPane(layout, paneId));
}

export function split(ws: Workspace, side: Side, paneId?: string): Workspace {
  const group = groupFor(ws, paneId);
  return withLayout(ws, group, (layout) => L.split(layout, side, paneId ?? layout.focusId));
}

export function closePane(ws: Workspace, paneId: string): Workspace {
  return withLayout(ws, groupOfPane(ws, paneId), (layout) => L.closePane(layout, paneId));
}

export function toggleMaximize(ws: Workspace, paneId: string): Workspace {
  return withLayout(ws, groupOfPane(ws, paneId), (layout) => L.toggleMaximize(layout, paneId));
}

export function applyGrid(ws: Workspace, c: number, r: number): Workspace {
  return withLayout(ws, shownGroup(ws), (layout) => L.applyGrid(layout, c, r));
}

export function changeLayout(ws: Workspace, groupId: string, change: (layout: Layout) => Layout): Workspace {
  return withLayout(
    ws,
    ws.groups.find((group) => group.id === groupId),
    change,
  );
}

/** Takes a tab out of its group; a group left empty goes, and when it was shown the fallback is shown. */
function leaveGroup(ws: Workspace, tabId: string, fallbackGroupId: string): { ws: Workspace; tab: Tab } | null {
  const group = groupOfTab(ws, tabId);
  const tab = group && L.findTab(group.layout, tabId);
  if (!group || !tab) return null;
  if (L.tabCount(group.layout) === 1) {
    const groups = ws.groups.filter((g) => g.id !== group.id);
    return { ws: { groups, activeId: ws.activeId === group.id ? fallbackGroupId : ws.activeId }, tab };
  }
  return { ws: withLayout(ws, group, (layout) => L.removeTab(layout, tabId)), tab };
}

function placeTab(ws: Workspace, tab: Tab, target: DropTarget): Workspace {
  const group = groupOfPane(ws, target.paneId);
  if (!group) return ws;
  if (target.zone === "center") return withLayout(ws, group, (layout) => L.appendTabs(layout, target.paneId, [tab]));
  if (L.paneCount(group.layout) >= MAX_PANES) return ws;
  return withLayout(ws, group, (layout) => L.insertPaneBeside(layout, target.paneId, target.zone as Side, [tab]));
}

export function moveTab(ws: Workspace, tabId: string, target: DropTarget): Workspace {
  const source = groupOfTab(ws, tabId);
  const targetGroup = groupOfPane(ws, target.paneId);
  if (!source || !targetGroup) return ws;
  const sourcePane = L.paneOfTab(source.layout, tabId)!;
  if (sourcePane.id === target.paneId && (target.zone === "center" || sourcePane.tabs.length === 1)) return ws;
  if (source.id === targetGroup.id) {
    const panesAfter = L.paneCount(source.layout) - (sourcePane.tabs.length === 1 ? 1 : 0) + (target.zone === "center" ? 0 : 1);
    if (panesAfter > MAX_PANES) return ws;
    const tab = L.findTab(source.layout, tabId)!;
    const without = withLayout(ws, source, (layout) => L.removeTab(layout, tabId));
    return placeTab(without, tab, target);
  }
  if (target.zone !== "center" && L.paneCount(targetGroup.layout) >= MAX_PANES) return ws;
  const left = leaveGroup(ws, tabId, targetGroup.id);
  return left ? show(placeTab(left.ws, left.tab, target), targetGroup.id) : ws;
}

export function openPageAt(ws: Workspace, entry: Entry, target: DropTarget): Workspace {
  const group = groupOfPane(ws, target.paneId);
  const pane = group && L.findPane(group.layout, target.paneId);
  if (!group || !pane) return ws;
  if (target.zone !== "center") {
    if (L.paneCount(group.layout) >= MAX_PANES) return ws;
    return show(
      withLayout(ws, group, (layout) => L.insertPaneBeside(layout, pane.id, target.zone as Side, [makeTab(entry)])),
      group.id,
    );
  }
  const existing = pane.tabs.find((tab) => currentEntry(tab).page === entry.page);
  if (existing) return selectTab(ws, existing.id);
  return show(
    withLayout(ws, group, (layout) => L.appendTabs(layout, pane.id, [makeTab(entry)])),
    group.id,
  );
}

/** Shows a page in the shown group: an existing tab of it, else a new tab or a pane beside. */
export function dockPage(ws: Workspace, entry: Entry, beside: boolean): Workspace {
  const group = shownGroup(ws);
  const panes = L.panesInOrder(group.layout);
  for (const pane of panes) {
    const tab = pane.tabs.find((candidate) => currentEntry(candidate).page === entry.page);
    if (!tab) continue;
    return withLayout(ws, group, (layout) => {
      const selected = L.selectTabInLayout(layout, tab.id);
      if (!selected.maxId || selected.maxId === pane.id) return selected;
      const { maxId: _cleared, ...rest } = selected;
      return rest;
    });
  }
  if (!beside || panes.length >= MAX_PANES) {
    return withLayout(ws, group, (layout) => L.appendTabs(layout, layout.focusId, [makeTab(entry)]));
  }
  const lastColumn = group.layout.cols[group.layout.cols.length - 1];
  return withLayout(ws, group, (layout) => L.insertPaneBeside(layout, lastColumn.rows[0].id, "right", [makeTab(entry)]));
}

export function dropTabInPaneAt(ws: Workspace, tabId: string, paneId: string, index: number): Workspace {
  const source = groupOfTab(ws, tabId);
  const targetGroup = groupOfPane(ws, paneId);
  if (!source || !targetGroup) return ws;
  const sourcePane = L.paneOfTab(source.layout, tabId)!;
  const tab = L.findTab(source.layout, tabId)!;
  if (sourcePane.id === paneId) {
    const from = sourcePane.tabs.indexOf(tab);
    const to = Math.min(Math.max(from < index ? index - 1 : index, 0), sourcePane.tabs.length - 1);
    if (to === from) return withLayout(ws, source, (layout) => L.selectTabInLayout(layout, tabId));
    const tabs = sourcePane.tabs.filter((candidate) => candidate !== tab);
    tabs.splice(to, 0, tab);
    return withLayout(ws, source, (layout) => ({
      ...L.updatePane(layout, paneId, (pane) => ({ ...pane, tabs, activeIndex: to })),
      focusId: paneId,
    }));
  }
  if (source.id === targetGroup.id) {
    const without = withLayout(ws, source, (layout) => L.removeTab(layout, tabId));
    return withLayout(without, groupOfPane(without, paneId), (layout) => L.insertTabAt(layout, paneId, tab, index));
  }
  const left = leaveGroup(ws, tabId, targetGroup.id);
  if (!left) return ws;
  return show(
    withLayout(left.ws, groupOfPane(left.ws, paneId), (layout) => L.insertTabAt(layout, paneId, left.tab, index)),
    targetGroup.id,
  );
}

export function openPageInPaneAt(ws: Workspace, entry: Entry, paneId: string, index: number): Workspace {
  const group = groupOfPane(ws, paneId);
  return group
    ? show(
        withLayout(ws, group, (layout) => L.insertTabAt(layout, paneId, makeTab(entry), index)),
        group.id,
      )
    : ws;
}

// Group operations ------------------------------------------------------------

export function selectGroup(ws: Workspace, groupId: string): Workspace {
  return ws.groups.some((group) => group.id === groupId) ? show(ws, groupId) : ws;
}

export function addPage(ws: Workspace, entry: Entry = todayEntry()): Workspace {
  if (ws.groups.length >= MAX_GROUPS) return ws;
  const group = makeGroup(ws.groups, ws.groups.length, L.freshLayout(entry));
  return { groups: [...ws.groups, group], activeId: group.id };
}

export function closeGroup(ws: Workspace, groupId: string): Workspace {
  const index = ws.groups.findIndex((group) => group.id === groupId);
  if (index < 0) return ws;
  if (ws.groups.length === 1) return newWorkspace();
  const groups = ws.groups.filter((group) => group.id !== groupId);
  const activeId = ws.activeId === groupId ? (groups[index] ?? groups[groups.length - 1]).id : ws.activeId;
  return { groups, activeId };
}

export function groupPage(ws: Workspace, groupId: string): Workspace {
  const group = ws.groups.find((g) => g.id === groupId);
  if (!group) return ws;
  return show(group.declared ? ws : replaceGroup(ws, { ...group, declared: true }), groupId);
}

export function ungroup(ws: Workspace, groupId: string): Workspace {
  const index = ws.groups.findIndex((g) => g.id === groupId);
  if (index < 0) return ws;
  const group = ws.groups[index];
  const tabs = L.panesInOrder(group.layout).flatMap((pane) => pane.tabs);
  if (tabs.length < 2) {
    return group.named || group.declared ? replaceGroup(ws, { ...group, named: false, declared: false }) : ws;
  }
  if (ws.groups.length + tabs.length - 1 > MAX_GROUPS) return ws;
  const pieces: Group[] = [];
  const others = ws.groups.filter((g) => g.id !== groupId);
  tabs.forEach((tab, k) => {
    const layout = L.freshLayout();
    const single: Layout = { ...layout, cols: [{ ...layout.cols[0], rows: [{ ...layout.cols[0].rows[0], tabs: [tab] }] }] };
    if (k === 0) {
      pieces.push({ ...group, layout: single, named: false, declared: false });
    } else {
      const context = [...others.slice(0, index), ...pieces, ...others.slice(index)];
      pieces.push(makeGroup(context, index + k, single));
    }
  });
  const groups = [...ws.groups.slice(0, index), ...pieces, ...ws.groups.slice(index + 1)];
  return { groups, activeId: ws.activeId === groupId ? pieces[0].id : ws.activeId };
}

export interface GroupPatch {
  name?: string;
  color?: Hue;
  icon?: GroupIcon;
}

export function updateGroup(ws: Workspace, groupId: string, patch: GroupPatch): Workspace {
  const group = ws.groups.find((g) => g.id === groupId);
  if (!group) return ws;
  const next: Group = { ...group, ...patch, named: patch.name !== undefined ? true : group.named };
  return replaceGroup(ws, next);
}

export function settleGroupName(ws: Workspace, groupId: string, text: string): Workspace {
  const group = ws.groups.find((g) => g.id === groupId);
  if (!group) return ws;
  const name = text.trim();
  return replaceGroup(ws, name ? { ...group, name, named: true } : { ...group, named: false });
}

function moveItem<T>(items: readonly T[], from: number, index: number): T[] {
  const to = Math.min(Math.max(from < index ? index - 1 : index, 0), items.length - 1);
  const result = [...items];
  const [item] = result.splice(from, 1);
  result.splice(to, 0, item);
  return result;
}

export function moveGroup(ws: Workspace, groupId: string, index: number): Workspace {
  const from = ws.groups.findIndex((g) => g.id === groupId);
  if (from < 0) return ws;
  const groups = moveItem(ws.groups, from, index);
  return groups.every((g, i) => g === ws.groups[i]) ? ws : { ...ws, groups };
}

export function sendTabToGroup(ws: Workspace, tabId: string, groupId: string): Workspace {
  const source = groupOfTab(ws, tabId);
  const target = ws.groups.find((g) => g.id === groupId);
  if (!source || !target || source.id === target.id) return ws;
  const left = leaveGroup(ws, tabId, groupId);
  if (!left) return ws;
  const joined = left.ws.groups.find((g) => g.id === groupId)!;
  return withLayout(left.ws, joined, (layout) => L.appendTabs(layout, layout.focusId, [left.tab]));
}

export function dropTabOnStrip(ws: Workspace, tabId: string, index: number): Workspace {
  const group = groupOfTab(ws, tabId);
  if (!group) return ws;
  if (L.tabCount(group.layout) === 1) return moveGroup(ws, group.id, index);
  if (ws.groups.length >= MAX_GROUPS) return ws;
  const tab = L.findTab(group.layout, tabId)!;
  const without = withLayout(ws, group, (layout) => L.removeTab(layout, tabId));
  const at = Math.min(Math.max(index, 0), without.groups.length);
  const layout = L.freshLayout();
  const single: Layout = { ...layout, cols: [{ ...layout.cols[0], rows: [{ ...layout.cols[0].rows[0], tabs: [tab] }] }] };
  const added = makeGroup(without.groups, at, single);
  const groups = [...without.groups];
  groups.splice(at, 0, added);
  return { groups, activeId: added.id };
}

export function openPageInGroup(ws: Workspace, entry: Entry, groupId: string): Workspace {
  const group = ws.groups.find((g) => g.id === groupId);
  if (!group) return ws;
  return show(
    withLayout(ws, group, (layout) => L.appendTabs(layout, layout.focusId, [makeTab(entry)])),
    groupId,
  );
}

export function openPageOnStrip(ws: Workspace, entry: Entry, index: number): Workspace {
  if (ws.groups.length >= MAX_GROUPS) return ws;
  const at = Math.min(Math.max(index, 0), ws.groups.length);
  const added = makeGroup(ws.groups, at, L.freshLayout(entry));
  const groups = [...ws.groups];
  groups.splice(at, 0, added);
  return { groups, activeId: added.id };
}

/** The strip label: a named group's name, "Group n" by position among groups, or the page's own title. */
export function slotLabel(ws: Workspace, group: Group, pageLabel: (entry: Entry) => string): string {
  if (countsAsGroup(group)) {
    if (group.named) return group.name;
    const position = ws.groups.filter(countsAsGroup).indexOf(group);
    return groupLabelNumber(position);
  }
  const tab = L.panesInOrder(group.layout)[0].tabs[0];
  return pageLabel(currentEntry(tab));
}
