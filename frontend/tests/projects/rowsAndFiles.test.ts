import { describe, expect, it } from "vitest";
import { attachmentCreatedAt, fileKindLabel, readAttachment } from "../../src/projects/attachments";
import { normalizeFolder, normalizeFolderItem } from "../../src/folders/folderRecords";
import { projectFinanceEntry, readFinanceEntries } from "../../src/projects/financeEntries";
import { projectRows, shownSections, tabCounts } from "../../src/projects/projectRows";

describe("a project's rows", () => {
  it("shows the tasks tab of a notes-only project once a task is filed there", () => {
    const folder = normalizeFolder({ id: "f1", name: "Notes only", sections: ["note"] });
    const items = [normalizeFolderItem({ folderId: "f1", section: "task", itemId: "t1" })];
    const rows = projectRows("f1", {
      items,
      tasks: [{ id: "t1", title: "Pack", parentId: undefined } as never],
      notes: [],
      expenses: [],
      financeEntries: [],
      dates: [],
      links: [],
      decks: [],
      manualOrder: [],
    });
    expect(shownSections(folder, tabCounts(rows))).toEqual(["task", "note"]);
  });
});

describe("attachments", () => {
  it.each([
    ["2026-03-01T10:00:00Z", Date.UTC(2026, 2, 1, 10)],
    [1_700_000_000_000, 1_700_000_000_000],
    ["last Tuesday", null],
    ["", null],
    [undefined, null],
  ])("reads the date %j as %j", (value, expected) => {
    expect(attachmentCreatedAt(value)).toBe(expected);
  });

  it("keeps a record whose date does not parse, without a date", () => {
    const record = readAttachment({ id: "a1", fileName: "plan.pdf", mime: "application/pdf", sizeBytes: 10, createdAt: "soon" });
    expect(record).toMatchObject({ id: "a1", size: 10, createdAt: null });
  });

  it.each([
    ["Itinerary.pdf", "", "PDF"],
    [".env", "text/plain", "TXT"],
    ["scan", "image/jpeg", "JPG"],
    ["blob.", "application/x-thing", "FILE"],
    ["notes.markdown", "text/markdown", "MD"],
  ])("badges %s (%s) as %s", (name, type, kind) => {
    expect(fileKindLabel(name, type)).toBe(kind);
  });
});

describe("filed finance entries", () => {
  it("are named by the entry's merchant, as the finance document stores it", () => {
    const stored = { entries: [{ id: "s1", merchant: "Dinner in Gion", amount: 30, split: { totalAmount: 90, people: 3, myShares: 1 } }] };
    expect(readFinanceEntries(stored)).toEqual([{ id: "s1", name: "Dinner in Gion", amount: 30, split: { totalAmount: 90, people: 3 } }]);
    expect(projectFinanceEntry({ ...stored.entries[0], cadence: "once", nextCharge: "2025-03-01", category: "" })).toEqual(
      readFinanceEntries(stored)[0],
    );
  });
});
