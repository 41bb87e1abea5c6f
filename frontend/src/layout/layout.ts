// Operations on one group's pane grid. Every function returns a new layout,
// or the same object when nothing changes.
import { cleanEntry, currentEntry, entriesEqual, isBlankTab, makeTab, todayEntry } from "./entries";
import { nextColumnId, nextPaneId } from "./ids";
import { MAX_PANES, type Column, type Entry, type Layout, type Pane, type Side, type Tab } from "./model";

export function makePane(tabs: Tab[], weight = 1): Pane {
  return { id: nextPaneId(), weight, tabs, activeIndex: 0 };
}

export function freshLayout(entry: Entry = todayEntry()): Layout {
  const pane = makePane([makeTab(entry)]);
  return { cols: [{ id: nextColumnId(), weight: 1, rows: [pane] }], focusId: pane.id };
}

/** Panes column by column, top to bottom. */
export function panesInOrder(layout: Layout): Pane[] {
  return layout.cols.flatMap((col) => col.rows);
}

export const paneCount = (layout: Layout) => panesInOrder(layout).length;
export const tabCount = (layout: Layout) => panesInOrder(layout).reduce((n, pane) => n + pane.tabs.length, 0);

export function findPane(layout: Layout, paneId: string): Pane | undefined {
  return panesInOrder(layout).find((pane) => pane.id === paneId);
}

export function focusedPane(layout: Layout): Pane {
  return findPane(layout, layout.focusId) ?? panesInOrder(layout)[0];
}

export function activeTab(pane: Pane): Tab {
  return pane.tabs[Math.min(Math.max(pane.activeIndex, 0), pane.tabs.length - 1)];
}

export function paneOfTab(layout: Layout, tabId: string): Pane | undefined {
  return panesInOrder(layout).find((pane) => pane.tabs.some((tab) => tab.id === tabId));
}

export function mapPanes(layout: Layout, fn: (pane: Pane) => Pane): Layout {
  let changed = false;
  const cols = layout.cols.map((col) => {
    let colChanged = false;
    const rows = col.rows.map((pane) => {
      const next = fn(pane);
      if (next !== pane) colChanged = true;
      return next;
    });
    if (!colChanged) return col;
    changed = true;
    return { ...col, rows };
  });
  return changed ? { ...layout, cols } : layout;
}

export function updatePane(layout: Layout, paneId: string, fn: (pane: Pane) => Pane): Layout {
  return mapPanes(layout, (pane) => (pane.id === paneId ? fn(pane) : pane));
}

export function updateTab(layout: Layout, tabId: string, fn: (tab: Tab) => Tab): Layout {
  return mapPanes(layout, (pane) => {
    const index = pane.tabs.findIndex((tab) => tab.id === tabId);
    if (index < 0) return pane;
    const next = fn(pane.tabs[index]);
    if (next === pane.tabs[index]) return pane;
    const tabs = [...pane.tabs];
    tabs[index] = next;
    return { ...pane, tabs };
  });
}

/** The pane that takes focus when the given one goes: the next in reading order, else the previous. */
export function neighbourOf(layout: Layout, paneId: string): string | undefined {
  const panes = panesInOrder(layout);
  const index = panes.findIndex((pane) => pane.id === paneId);
  if (index < 0) return undefined;
  return (panes[index + 1] ?? panes[index - 1])?.id;
}

/** Drops empty panes and columns, clamps active tabs, and keeps focus where it can. */
export function normalizeLayout(layout: Layout, preferredFocus: string = layout.focusId): Layout {
  const cols = layout.cols
    .map((col) => ({
      ...col,
      rows: col.rows
        .filter((pane) => pane.tabs.length > 0)
        .map((pane) =>
          pane.activeIndex >= 0 && pane.activeIndex < pane.tabs.length
            ? pane
            : { ...pane, activeIndex: Math.min(Math.max(pane.activeIndex, 0), pane.tabs.length - 1) },
        ),
    }))
    .filter((col) => col.rows.length > 0);
  if (cols.length === 0) return freshLayout();
  const ids = new Set(cols.flatMap((col) => col.rows.map((pane) => pane.id)));
  const focusId = ids.has(preferredFocus) ? preferredFocus : cols[0].rows[0].id;
  const next: Layout = { cols, focusId };
  if (layout.maxId && ids.has(layout.maxId)) next.maxId = layout.maxId;
  return next;
}

export function navigateTab(tab: Tab, entry: Entry): Tab {
  const clean = cleanEntry(entry);
  const kept = tab.history.slice(0, tab.index + 1);
  const last = kept[kept.length - 1];
  let history: Entry[];
  if (entriesEqual(last, clean)) {
    if (kept.length === tab.history.length && tab.index === kept.length - 1) return tab;
    history = kept;
  } else if (kept.length === 1 && last.page === "blank") {
    history = [clean];
  } else {
    history = [...kept, clean];
  }
  return { ...tab, history, index: history.length - 1 };
}

export function navigate(layout: Layout, entry: Entry, paneId: string = layout.focusId): Layout {
  const pane = findPane(layout, paneId);
  if (!pane) return layout;
  return updateTab(layout, activeTab(pane).id, (tab) => navigateTab(tab, entry));
}

export function stepHistory(layout: Layout, delta: 1 | -1, paneId: string = layout.focusId): Layout {
  const pane = findPane(layout, paneId);
  if (!pane) return layout;
  return updateTab(layout, activeTab(pane).id, (tab) => {
    const index = tab.index + delta;
    return index < 0 || index >= tab.history.length ? tab : { ...tab, index };
  });
}

export function patchCurrentEntry(layout: Layout, tabId: string, patch: (entry: Entry) => Entry): Layout {
  return updateTab(layout, tabId, (tab) => {
    const history = [...tab.history];
    const index = Math.min(Math.max(tab.index, 0), history.length - 1);
    history[index] = patch(history[index]);
    return { ...tab, history };
  });
}

export function selectTabInLayout(layout: Layout, tabId: string): Layout {
  const pane = paneOfTab(layout, tabId);
  if (!pane) return layout;
  const activeIndex = pane.tabs.findIndex((tab) => tab.id === tabId);
  const withTab = pane.activeIndex === activeIndex ? layout : updatePane(layout, pane.id, (p) => ({ ...p, activeIndex }));
  return withTab.focusId === pane.id ? withTab : { ...withTab, focusId: pane.id };
}

export function selectRelative(layout: Layout, delta: 1 | -1): Layout {
  const pane = focusedPane(layout);
  if (pane.tabs.length < 2) return layout;
  const activeIndex = (Math.min(pane.activeIndex, pane.tabs.length - 1) + delta + pane.tabs.length) % pane.tabs.length;
  return updatePane(layout, pane.id, (p) => ({ ...p, activeIndex }));
}

export function focusPane(layout: Layout, paneId: string): Layout {
  if (layout.focusId === paneId || !findPane(layout, paneId)) return layout;
  return { ...layout, focusId: paneId };
}

/** Removes a tab; a pane left empty disappears and hands focus to its neighbour. */
export function removeTab(layout: Layout, tabId: string): Layout {
  const pane = paneOfTab(layout, tabId);
  if (!pane) return layout;
  const tabs = pane.tabs.filter((tab) => tab.id !== tabId);
  if (tabs.length > 0) {
    const removedIndex = pane.tabs.findIndex((tab) => tab.id === tabId);
    const activeIndex = Math.min(removedIndex < pane.activeIndex ? pane.activeIndex - 1 : pane.activeIndex, tabs.length - 1);
    return updatePane(layout, pane.id, (p) => ({ ...p, tabs, activeIndex }));
  }
  const focus = layout.focusId === pane.id ? neighbourOf(layout, pane.id) : layout.focusId;
  return normalizeLayout(
    updatePane(layout, pane.id, (p) => ({ ...p, tabs: [] })),
    focus,
  );
}

export function closePane(layout: Layout, paneId: string): Layout {
  if (paneCount(layout) < 2 || !findPane(layout, paneId)) return layout;
  const focus = layout.focusId === paneId ? neighbourOf(layout, paneId) : layout.focusId;
  return normalizeLayout(
    updatePane(layout, paneId, (p) => ({ ...p, tabs: [] })),
    focus,
  );
}

/** Inserts a new pane holding `tabs` beside the given pane; focus goes to it. */
export function insertPaneBeside(layout: Layout, paneId: string, side: Side, tabs: Tab[]): Layout {
  const colIndex = layout.cols.findIndex((col) => col.rows.some((pane) => pane.id === paneId));
  if (colIndex < 0) return layout;
  const column = layout.cols[colIndex];
  const cols = [...layout.cols];
  let fresh: Pane;
  if (side === "left" || side === "right") {
    const half = column.weight / 2;
    fresh = makePane(tabs, 1);
    const newColumn: Column = { id: nextColumnId(), weight: half, rows: [fresh] };
    cols[colIndex] = { ...column, weight: half };
    cols.splice(side === "left" ? colIndex : colIndex + 1, 0, newColumn);
  } else {
    const rowIndex = column.rows.findIndex((pane) => pane.id === paneId);
    const target = column.rows[rowIndex];
    const half = target.weight / 2;
    fresh = makePane(tabs, half);
    const rows = [...column.rows];
    rows[rowIndex] = { ...target, weight: half };
    rows.splice(side === "top" ? rowIndex : rowIndex + 1, 0, fresh);
    cols[colIndex] = { ...column, rows };
  }
  return { ...layout, cols, focusId: fresh.id };
}

export function split(layout: Layout, side: Side, paneId: string = layout.focusId): Layout {
  const pane = findPane(layout, paneId);
  if (!pane || paneCount(layout) >= MAX_PANES) return layout;
  const { page, context } = currentEntry(activeTab(pane));
  return insertPaneBeside(layout, paneId, side, [makeTab({ page, context })]);
}

export function toggleMaximize(layout: Layout, paneId: string): Layout {
  if (!findPane(layout, paneId)) return layout;
  if (layout.maxId === paneId) {
    const { maxId: _cleared, ...rest } = layout;
    return rest;
  }
  return { ...layout, maxId: paneId, focusId: paneId };
}

export function isGridAllowed(c: number, r: number): boolean {
  return Number.isInteger(c) && Number.isInteger(r) && c >= 1 && r >= 1 && c * r <= MAX_PANES;
}

/** Panes sorted by row, then column. */
function panesByRow(layout: Layout): Pane[] {
  const depth = Math.max(...layout.cols.map((col) => col.rows.length));
  const result: Pane[] = [];
  for (let row = 0; row < depth; row += 1) {
    for (const col of layout.cols) if (col.rows[row]) result.push(col.rows[row]);
  }
  return result;
}

export function applyGrid(layout: Layout, c: number, r: number): Layout {
  if (!isGridAllowed(c, r)) return layout;
  const sorted = panesByRow(layout);
  const count = c * r;
  const grid: Pane[] = sorted.slice(0, count).map((pane) => ({ ...pane, weight: 1 }));
  while (grid.length < count) grid.push(makePane([makeTab({ page: "blank" })]));
  const leftovers = sorted.slice(count).flatMap((pane) => pane.tabs.filter((tab) => !isBlankTab(tab)));
  if (leftovers.length > 0) {
    const last = grid[count - 1];
    const base = last.tabs.length === 1 && isBlankTab(last.tabs[0]) ? [] : last.tabs;
    grid[count - 1] = { ...last, tabs: [...base, ...leftovers], activeIndex: base.length === 0 ? 0 : last.activeIndex };
  }
  const cols: Column[] = Array.from({ length: c }, (_, k) => ({
    id: layout.cols[k]?.id ?? nextColumnId(),
    weight: 1,
    rows: grid.filter((_, position) => position % c === k),
  }));
  return normalizeLayout({ cols, focusId: layout.focusId, maxId: layout.maxId });
}

/** Appends tabs to a pane (a lone blank tab gives way), makes the first of them active and focuses it. */
export function appendTabs(layout: Layout, paneId: string, tabs: Tab[]): Layout {
  const pane = findPane(layout, paneId);
  if (!pane || tabs.length === 0) return layout;
  const base = pane.tabs.length === 1 && isBlankTab(pane.tabs[0]) ? [] : pane.tabs;
  const next = updatePane(layout, paneId, (p) => ({ ...p, tabs: [...base, ...tabs], activeIndex: base.length }));
  return { ...next, focusId: paneId };
}

export function insertTabAt(layout: Layout, paneId: string, tab: Tab, index: number): Layout {
  const pane = findPane(layout, paneId);
  if (!pane) return layout;
  const at = Math.min(Math.max(index, 0), pane.tabs.length);
  const tabs = [...pane.tabs];
  tabs.splice(at, 0, tab);
  const next = updatePane(layout, paneId, (p) => ({ ...p, tabs, activeIndex: at }));
  return { ...next, focusId: paneId };
}

export function findTab(layout: Layout, tabId: string): Tab | undefined {
  return paneOfTab(layout, tabId)?.tabs.find((tab) => tab.id === tabId);
}

export { cleanEntry, currentEntry, entriesEqual, makeTab };
