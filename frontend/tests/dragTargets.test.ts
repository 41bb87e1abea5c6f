import { describe, expect, it } from "vitest";
import { findTarget, paneZone, stripTarget, zoneBox, type DragItem, type SlotBox } from "../src/layout/dragTargets";

const pane = { left: 0, top: 0, width: 1000, height: 800 };
const tab: DragItem = { kind: "tab", tabId: "tab9", page: "notes", label: "Notes" };
const slot: DragItem = { kind: "slot", groupId: "grp2", label: "Group 2" };

describe("pane zones", () => {
  it.each([
    [500, 400, true, true, "center"],
    [100, 400, true, true, "left"],
    [950, 400, true, true, "right"],
    [100, 400, false, true, "center"],
    [500, 50, true, true, "top"],
    [500, 790, true, false, "center"],
    [500, 700, true, true, "bottom"],
    [20, 30, true, true, "left"],
    [30, 20, true, true, "top"],
  ])("(%i, %i) with splits %s/%s is %s", (x, y, h, v, zone) => {
    expect(paneZone(pane, x, y, h, v)).toBe(zone);
  });

  it("edge zones light the 46% nearest the edge", () => {
    expect(zoneBox(pane, "right")).toEqual({ left: 540, top: 0, width: 460, height: 800 });
    expect(zoneBox(pane, "center")).toEqual(pane);
  });
});

describe("strip targets", () => {
  const slots: SlotBox[] = [
    { groupId: "grp1", box: { left: 100, top: 0, width: 120, height: 30 }, isPageSlot: true, tabIds: ["tab9"] },
    {
      groupId: "grp2",
      box: { left: 230, top: 0, width: 300, height: 30 },
      isPageSlot: false,
      tabIds: ["tab1", "tab2", "tab3"],
      panes: [
        {
          paneId: "pane1",
          tabs: [
            { left: 330, top: 0, width: 60, height: 30 },
            { left: 392, top: 0, width: 60, height: 30 },
          ],
        },
        { paneId: "pane2", tabs: [{ left: 454, top: 0, width: 60, height: 30 }] },
      ],
    },
  ];

  it.each([
    ["a gap after every slot", tab, 600, { kind: "insert", index: 2 }],
    ["a gap before every slot", tab, 50, { kind: "insert", index: 0 }],
    ["a tab over its own page slot", tab, 160, null],
    ["the outer band of a slot", tab, 232, { kind: "insert", index: 1 }],
    ["a group chip", tab, 280, { kind: "join", groupId: "grp2" }],
    ["between tabs of the first pane", tab, 400, { kind: "tabPosition", paneId: "pane1", index: 1 }],
    ["over the second pane's tab", tab, 500, { kind: "tabPosition", paneId: "pane2", index: 1 }],
    ["a group slot over itself", slot, 300, null],
    ["a group slot over another slot's halves", slot, 170, { kind: "insert", index: 1 }],
  ] as const)("%s", (_case, item, x, expected) => {
    expect(stripTarget(item, x, 10, slots)).toEqual(expected);
  });

  it("a dragged group slot has no target over panes", () => {
    const strip = { left: 0, top: 0, width: 800, height: 30 };
    const panes = [{ paneId: "pane1", box: { left: 0, top: 40, width: 800, height: 600 }, allowHorizontal: true, allowVertical: true }];
    expect(findTarget(slot, 400, 300, strip, slots, panes)).toBeNull();
    expect(findTarget(tab, 400, 300, strip, slots, panes)).toEqual({ kind: "pane", paneId: "pane1", zone: "center" });
  });
});
