import { beforeEach, describe, expect, it } from "vitest";
import { currentEntry } from "../src/layout/entries";
import { canApplyGrid, canSplit, resizeColumns } from "../src/layout/geometry";
import { resetIdCounters } from "../src/layout/ids";
import { activeTab, focusedPane, panesInOrder, paneCount, tabCount } from "../src/layout/layout";
import type { Entry, Workspace } from "../src/layout/model";
import { loadWorkspace, reviveWorkspace, serializeWorkspace, workspaceCell } from "../src/layout/persistence";
import * as W from "../src/layout/workspace";
import { pagesMountedFirst } from "../src/shell/pages";

const shownLayout = (ws: Workspace) => W.shownGroup(ws).layout;
const focusedTab = (ws: Workspace) => activeTab(focusedPane(shownLayout(ws)));
const pagesOf = (ws: Workspace) => panesInOrder(shownLayout(ws)).map((pane) => pane.tabs.map((tab) => currentEntry(tab).page));

/** A shown group with one pane holding tabs on the given pages. */
function groupWithTabs(pages: string[]): Workspace {
  let ws = W.newWorkspace();
  ws = W.navigate(ws, { page: pages[0] });
  for (const page of pages.slice(1)) ws = W.openPageInGroup(ws, { page }, ws.activeId);
  return ws;
}

beforeEach(() => {
  resetIdCounters();
  localStorage.clear();
});

describe("history", () => {
  it("a blank first entry is replaced, so Back is not offered", () => {
    const ws = W.applyGrid(W.newWorkspace(), 2, 1);
    const blankPane = panesInOrder(shownLayout(ws))[1];
    const next = W.navigate(ws, { page: "notes" }, blankPane.id);
    const tab = activeTab(panesInOrder(shownLayout(next))[1]);
    expect(tab.history).toEqual([{ page: "notes" }]);
    expect(tab.index).toBe(0);
  });

  it("navigating to the shown entry changes nothing; another entry grows history", () => {
    let ws = W.newWorkspace();
    const same = W.navigate(ws, { page: "today", context: { x: undefined as unknown as string } });
    expect(same).toBe(ws);
    ws = W.navigate(ws, { page: "tasks", context: { taskId: "t1" } });
    ws = W.navigate(ws, { page: "tasks", context: { taskId: "t1" } });
    expect(focusedTab(ws).history).toHaveLength(2);
  });

  it("back and forward move the index; a new entry drops the forward part", () => {
    let ws = W.newWorkspace();
    ws = W.navigate(ws, { page: "notes" });
    ws = W.navigate(ws, { page: "tasks" });
    ws = W.back(W.back(ws));
    expect(currentEntry(focusedTab(ws)).page).toBe("today");
    expect(W.back(ws)).toBe(ws);
    ws = W.forward(ws);
    ws = W.navigate(ws, { page: "habits" });
    expect(focusedTab(ws).history.map((e) => e.page)).toEqual(["today", "notes", "habits"]);
    expect(W.forward(ws)).toBe(ws);
  });

  it("context patches merge and empty contexts are stored as absent", () => {
    let ws = W.navigate(W.newWorkspace(), { page: "tasks", context: { taskId: "t1" } });
    const tabId = focusedTab(ws).id;
    ws = W.updateContext(ws, { taskId: undefined }, tabId);
    expect(currentEntry(focusedTab(ws))).toEqual({ page: "tasks" });
    ws = W.setTabTitle(ws, "Inbox", tabId);
    expect(currentEntry(focusedTab(ws)).title).toBe("Inbox");
  });
});

describe("tabs and panes", () => {
  it("closing the last tab of the only group gives one today tab in a fresh group", () => {
    const ws = W.navigate(W.newWorkspace(), { page: "notes" });
    const next = W.closeTab(ws, focusedTab(ws).id);
    expect(next.groups).toHaveLength(1);
    expect(next.groups[0].id).not.toBe(ws.groups[0].id);
    expect(pagesOf(next)).toEqual([["today"]]);
  });

  it("selectRelative wraps around and needs two tabs", () => {
    let ws = groupWithTabs(["today", "notes", "tasks"]);
    expect(currentEntry(focusedTab(ws)).page).toBe("tasks");
    ws = W.selectRelative(ws, 1);
    expect(currentEntry(focusedTab(ws)).page).toBe("today");
    ws = W.selectRelative(ws, -1);
    expect(currentEntry(focusedTab(ws)).page).toBe("tasks");
    const single = W.newWorkspace();
    expect(W.selectRelative(single, 1)).toBe(single);
  });

  it("split copies page and context but not seed or title; stops at four panes", () => {
    let ws = W.navigate(W.newWorkspace(), { page: "notes", seed: "hello", context: { noteId: "n1" }, title: "T" });
    ws = W.split(ws, "right");
    const panes = panesInOrder(shownLayout(ws));
    expect(panes).toHaveLength(2);
    expect(currentEntry(activeTab(panes[1]))).toEqual({ page: "notes", context: { noteId: "n1" } });
    expect(shownLayout(ws).focusId).toBe(panes[1].id);
    expect(shownLayout(ws).cols.map((c) => c.weight)).toEqual([0.5, 0.5]);
    ws = W.split(W.split(ws, "bottom"), "left");
    expect(paneCount(shownLayout(ws))).toBe(4);
    expect(W.split(ws, "right")).toBe(ws);
  });

  it("closing an emptied pane moves focus to the next pane, else the previous", () => {
    let ws = W.split(W.split(W.newWorkspace(), "right"), "right");
    const [a, b, c] = panesInOrder(shownLayout(ws));
    ws = W.focusPane(ws, b.id);
    ws = W.closeTab(ws, activeTab(b).id);
    expect(shownLayout(ws).focusId).toBe(c.id);
    ws = W.closeTab(ws, activeTab(c).id);
    expect(shownLayout(ws).focusId).toBe(a.id);
    expect(W.closePane(ws, a.id)).toBe(ws);
  });

  it("applyGrid 1×1 folds the other panes' non-blank tabs into the remaining pane", () => {
    let ws = W.navigate(W.newWorkspace(), { page: "notes" });
    ws = W.applyGrid(ws, 2, 2);
    const panes = panesInOrder(shownLayout(ws));
    expect(pagesOf(ws)).toEqual([["notes"], ["blank"], ["blank"], ["blank"]]);
    ws = W.navigate(ws, { page: "tasks" }, panes[1].id);
    ws = W.navigate(ws, { page: "habits" }, panes[3].id);
    ws = W.applyGrid(ws, 1, 1);
    expect(pagesOf(ws)).toEqual([["notes", "tasks", "habits"]]);
    expect(W.applyGrid(ws, 5, 1)).toBe(ws);
    expect(W.applyGrid(ws, 3, 2)).toBe(ws);
  });

  it("toggleMaximize sets and clears the maximised pane", () => {
    let ws = W.split(W.newWorkspace(), "right");
    const first = panesInOrder(shownLayout(ws))[0].id;
    ws = W.toggleMaximize(ws, first);
    expect(shownLayout(ws)).toMatchObject({ maxId: first, focusId: first });
    ws = W.toggleMaximize(ws, first);
    expect(shownLayout(ws).maxId).toBeUndefined();
  });

  it("moveTab to a pane edge makes a new pane; onto its own pane's centre does nothing", () => {
    let ws = groupWithTabs(["today", "notes"]);
    const pane = focusedPane(shownLayout(ws));
    const notes = pane.tabs[1].id;
    expect(W.moveTab(ws, notes, { paneId: pane.id, zone: "center" })).toBe(ws);
    ws = W.moveTab(ws, notes, { paneId: pane.id, zone: "right" });
    expect(pagesOf(ws)).toEqual([["today"], ["notes"]]);
  });

  it("dockPage selects an existing tab of the page, else opens beside or as a tab", () => {
    let ws = groupWithTabs(["companion", "notes"]);
    ws = W.dockPage(ws, { page: "companion" }, true);
    expect(currentEntry(focusedTab(ws)).page).toBe("companion");
    ws = W.dockPage(ws, { page: "tasks" }, true);
    expect(pagesOf(ws)).toEqual([["companion", "notes"], ["tasks"]]);
    ws = W.dockPage(ws, { page: "habits" }, false);
    expect(pagesOf(ws)).toEqual([
      ["companion", "notes"],
      ["tasks", "habits"],
    ]);
  });

  it("a page's new tab opens beside it in its own pane, with its context and title, though another pane has the focus", () => {
    let ws = groupWithTabs(["notes", "tasks"]);
    ws = W.split(ws, "right");
    const [left, right] = panesInOrder(shownLayout(ws));
    expect(shownLayout(ws).focusId).toBe(right.id);
    const asking = left.tabs[0].id;
    ws = W.newTabBeside(ws, { page: "notes", context: { noteId: "n-7" } }, asking, "Note · Trip");
    const pane = panesInOrder(shownLayout(ws))[0];
    expect(pane.tabs.map((tab) => currentEntry(tab))).toEqual([
      { page: "notes" },
      { page: "tasks" },
      { page: "notes", context: { noteId: "n-7" }, title: "Note · Trip" },
    ]);
    expect(shownLayout(ws).focusId).toBe(pane.id);
  });

  it("dropTabInPaneAt reorders within a pane", () => {
    const ws = groupWithTabs(["today", "notes", "tasks"]);
    const pane = focusedPane(shownLayout(ws));
    const moved = W.dropTabInPaneAt(ws, pane.tabs[0].id, pane.id, 3);
    expect(pagesOf(moved)).toEqual([["notes", "tasks", "today"]]);
  });
});

describe("groups", () => {
  it("a lone tab is a page slot; newTab there opens a new slot right after it", () => {
    let ws = W.newWorkspace();
    expect(W.countsAsGroup(ws.groups[0])).toBe(false);
    ws = W.newTab(ws, { page: "notes" });
    expect(ws.groups).toHaveLength(2);
    expect(ws.activeId).toBe(ws.groups[1].id);
    ws = W.groupPage(ws, ws.activeId);
    ws = W.newTab(ws, { page: "tasks" });
    expect(ws.groups).toHaveLength(2);
    expect(pagesOf(ws)).toEqual([["notes", "tasks"]]);
  });

  it("new groups take the least-used hue away from their neighbours and icons by position", () => {
    let ws = W.newWorkspace();
    for (let i = 0; i < 8; i += 1) ws = W.addPage(ws);
    const hues = ws.groups.map((g) => g.color);
    expect(hues.slice(0, 7)).toEqual(["ochre", "olive", "rose", "clay", "slate", "mauve", "sand"]);
    expect(hues[7]).toBe("ochre");
    expect(hues[8]).toBe("olive");
    expect(ws.groups.map((g) => g.icon)[8]).toBe("layers");
  });

  it("ungroup splits a group into slots, unless that would pass sixteen", () => {
    let ws = groupWithTabs(["today", "notes", "tasks", "habits", "finance"]);
    for (let i = 0; i < 12; i += 1) ws = W.addPage(ws);
    expect(ws.groups).toHaveLength(13);
    const big = ws.groups[0].id;
    expect(W.ungroup(ws, big)).toBe(ws);
    const grouped = groupWithTabs(["today", "notes", "tasks"]);
    const small = W.ungroup(grouped, grouped.activeId);
    expect(small.groups[0]).toMatchObject({ id: grouped.groups[0].id, color: grouped.groups[0].color, named: false, declared: false });
    expect(small.groups.map((g) => pagesOf({ ...small, activeId: g.id }))).toEqual([[["today"]], [["notes"]], [["tasks"]]]);
  });

  it("addPage stops at sixteen groups; closing the shown group shows its neighbour", () => {
    let ws = W.newWorkspace();
    for (let i = 0; i < 20; i += 1) ws = W.addPage(ws);
    expect(ws.groups).toHaveLength(16);
    ws = W.selectGroup(ws, ws.groups[3].id);
    const after = W.closeGroup(ws, ws.groups[3].id);
    expect(after.activeId).toBe(ws.groups[4].id);
  });

  it("dropping a lone tab's slot into a gap moves the slot instead of making a group", () => {
    let ws = W.addPage(W.addPage(W.newWorkspace()));
    const ids = ws.groups.map((g) => g.id);
    const lone = activeTab(focusedPane(ws.groups[0].layout)).id;
    ws = W.dropTabOnStrip(ws, lone, 3);
    expect(ws.groups.map((g) => g.id)).toEqual([ids[1], ids[2], ids[0]]);
  });

  it("sendTabToGroup removes an emptied group and shows the target", () => {
    let ws = W.addPage(W.newWorkspace(), { page: "notes" });
    const target = ws.groups[0].id;
    const tab = focusedTab(ws).id;
    ws = W.sendTabToGroup(ws, tab, target);
    expect(ws.groups).toHaveLength(1);
    expect(ws.activeId).toBe(target);
    expect(pagesOf(ws)).toEqual([["today", "notes"]]);
  });

  it("slot labels number groups by position among real groups", () => {
    let ws = W.addPage(W.newWorkspace());
    ws = W.groupPage(ws, ws.groups[1].id);
    const label = (g: number) => W.slotLabel(ws, ws.groups[g], (e: Entry) => e.page);
    expect(label(0)).toBe("today");
    expect(label(1)).toBe("Group 1");
    ws = W.settleGroupName(ws, ws.groups[1].id, "  Deep work ");
    expect(W.slotLabel(ws, ws.groups[1], (e) => e.page)).toBe("Deep work");
    ws = W.settleGroupName(ws, ws.groups[1].id, "   ");
    expect(ws.groups[1].named).toBe(false);
  });
});

// What the start loads ahead of the frame's first render: the pages the frame then mounts.
describe("the pages mounted first", () => {
  const mountedFirst = (ws: Workspace) => [...pagesMountedFirst(ws)].sort();

  it.each<[string, () => Workspace, string[]]>([
    ["a new workspace", () => W.newWorkspace(), ["today"]],
    ["every tab of a pane, hidden ones too, once each", () => groupWithTabs(["tasks", "notes", "tasks"]), ["notes", "tasks"]],
    ["each pane of a grid", () => W.navigate(W.applyGrid(W.newWorkspace(), 2, 1), { page: "calendar" }), ["blank", "calendar"]],
    ["a tab's current entry, not its history", () => W.back(W.navigate(W.navigate(W.newWorkspace(), { page: "notes" }), { page: "tasks" })), ["notes"]],
    ["an unknown page as the frame shows it", () => W.navigate(W.newWorkspace(), { page: "gone" }), ["today"]],
    [
      "the shown group's alone",
      () => {
        const grouped = groupWithTabs(["habits", "finance"]);
        const other = W.openPageOnStrip(grouped, { page: "notes" }, 0);
        return W.selectGroup(other, grouped.activeId);
      },
      ["finance", "habits"],
    ],
  ])("%s", (_, workspace, pages) => {
    expect(mountedFirst(workspace())).toEqual(pages);
  });
});

describe("geometry", () => {
  it("split and grid checks respect pane limits and minimum sizes", () => {
    const layout = W.newWorkspace().groups[0].layout;
    const id = layout.focusId;
    expect(canSplit(layout, id, "horizontal", { width: 660, height: 800 })).toBe(true);
    expect(canSplit(layout, id, "horizontal", { width: 640, height: 800 })).toBe(false);
    expect(canSplit(layout, id, "vertical", { width: 640, height: 440 })).toBe(false);
    expect(canApplyGrid(2, 2, { width: 650, height: 450 })).toBe(true);
    expect(canApplyGrid(3, 1, { width: 900, height: 900 })).toBe(false);
    expect(canApplyGrid(2, 3)).toBe(false);
  });

  it("resizing never makes a column narrower than 320 pixels", () => {
    const ws = W.split(W.newWorkspace(), "right");
    const layout = resizeColumns(shownLayout(ws), 0, -5000, 1000);
    const [left, right] = layout.cols.map((c) => c.weight);
    expect((left / (left + right)) * 1000).toBeCloseTo(320);
  });
});

describe("persistence", () => {
  it("survives a round trip without seeds and raises the id counters", () => {
    let ws = W.navigate(W.newWorkspace(), { page: "notes", seed: "draft" });
    ws = W.split(ws, "right");
    const stored = serializeWorkspace(ws);
    expect(stored).not.toContain("draft");
    resetIdCounters();
    const revived = reviveWorkspace(JSON.parse(stored));
    expect(pagesOf(revived)).toEqual(pagesOf(ws));
    const fresh = W.addPage(revived);
    const ids = new Set(fresh.groups.map((g) => g.id));
    expect(ids.size).toBe(fresh.groups.length);
    const allPaneIds = panesInOrder(shownLayout(W.split(revived, "bottom"))).map((p) => p.id);
    expect(new Set(allPaneIds).size).toBe(allPaneIds.length);
  });

  it.each([
    ["not json", "{"],
    ["no groups", JSON.stringify({ activeId: "grp1", groups: [] })],
    [
      "tab without history",
      JSON.stringify({
        activeId: "g",
        groups: [
          {
            id: "g",
            name: "",
            color: "olive",
            icon: "book",
            layout: {
              focusId: "p",
              cols: [{ id: "c", weight: 1, rows: [{ id: "p", weight: 1, activeIndex: 0, tabs: [{ id: "t", index: 0, history: [] }] }] }],
            },
          },
        ],
      }),
    ],
  ])("a stored workspace with %s is replaced by a new one", (_why, text) => {
    localStorage.setItem("zintra.tabGroups", text);
    const ws = loadWorkspace();
    expect(pagesOf(ws)).toEqual([["today"]]);
  });

  it("upgrades old groups: automatic names are unnamed, old colours map to hues, unknown active id falls back", () => {
    const layout = (p: string) => ({
      focusId: p,
      cols: [
        {
          id: `col${p}`,
          weight: 1,
          rows: [{ id: p, weight: 1, activeIndex: 0, tabs: [{ id: `tab-${p}`, index: 0, history: [{ page: "notes" }] }] }],
        },
      ],
    });
    const stored = {
      activeId: "gone",
      groups: [
        { id: "grp4", name: "Group 7", color: "amber", icon: "book", layout: layout("pane1") },
        { id: "grp9", name: "Reading", color: "sky", icon: "nope", layout: layout("pane2") },
      ],
    };
    workspaceCell.write(reviveWorkspace(stored));
    const ws = loadWorkspace();
    expect(ws.activeId).toBe("grp4");
    expect(ws.groups.map((g) => [g.named, g.color])).toEqual([
      [false, "ochre"],
      [true, "slate"],
    ]);
    expect(ws.groups[1].icon).toBe("bullseye");
    expect(W.addPage(ws).groups[2].id).toBe("grp10");
    expect(tabCount(ws.groups[0].layout)).toBe(1);
  });
});
