import { describe, expect, it } from "vitest";
import {
  folderItemId,
  isValidMembership,
  linkDisplayTitle,
  normalizeFolderExpense,
  normalizeFolderItem,
  normalizeFolderItems,
  normalizeFolderLink,
} from "../../src/folders/folderRecords";

describe("the membership identity", () => {
  it("accepts 128 UTF-8 bytes and rejects 129 with the exact text", () => {
    // "fi:f1:note:" is 11 bytes; each "é" is two.
    const fits = "é".repeat(58) + "x";
    expect(new TextEncoder().encode(`fi:f1:note:${fits}`).length).toBe(128);
    expect(folderItemId("f1", "note", fits)).toBe(`fi:f1:note:${fits}`);
    expect(isValidMembership("f1", "note", fits)).toBe(true);

    const over = fits + "z";
    expect(isValidMembership("f1", "note", over)).toBe(false);
    expect(() => folderItemId("f1", "note", over)).toThrow(`folder membership id over 128 bytes: fi:f1:note:${over}`);
  });

  it("rejects bad segments with each value written as JSON", () => {
    expect(() => folderItemId("a:b", "task", "t1")).toThrow(
      'invalid folder membership id segments: folderId="a:b" section="task" itemId="t1"',
    );
    expect(() => folderItemId("f1", "album", "")).toThrow('invalid folder membership id segments: folderId="f1" section="album" itemId=""');
    expect(isValidMembership("f1", "deck", "d1")).toBe(true);
  });

  it("reads the parts from the id when the fields are missing, and drops what cannot be read", () => {
    const item = normalizeFolderItem({ id: "fi:f1:note:n1", folderId: "", createdAt: 5, updatedAt: 6 });
    expect(item).toMatchObject({ id: "fi:f1:note:n1", folderId: "f1", section: "note", itemId: "n1" });
    const listed = normalizeFolderItems([
      { id: "x", folderId: "f:1", section: "note", itemId: "n1" },
      { id: "fi:f2:task:t1", folderId: "f2", section: "task", itemId: "t1" },
    ]);
    expect(listed.map((entry) => entry.id)).toEqual(["fi:f2:task:t1"]);
  });
});

describe("links and expenses", () => {
  it("keeps only web addresses and shows the host for an untitled link", () => {
    expect(normalizeFolderLink({ id: "l", url: "ftp://example.com/a" }).url).toBe("");
    const link = normalizeFolderLink({ id: "l", url: " HTTPS://www.example.com/path " });
    expect(link.url).toBe("HTTPS://www.example.com/path");
    expect(linkDisplayTitle(link)).toBe("www.example.com");
  });

  it.each([
    [{ amount: 12.345 }, { amount: 12.35 }],
    [{ amount: -4 }, { amount: 0 }],
    [{ amount: 30, split: { rule: "shares", shares: { a: 1, b: 0 } } }, { split: { rule: "shares", shares: { a: 1 } } }],
  ])("reads %j as %j", (stored, expected) => {
    expect(normalizeFolderExpense({ id: "e", ...stored })).toMatchObject(expected);
  });

  it("drops an unknown split rule and any kind but income", () => {
    const expense = normalizeFolderExpense({ id: "e", amount: 30, split: { rule: "pizza" }, kind: "refund" });
    expect(expense).not.toHaveProperty("split");
    expect(expense).not.toHaveProperty("kind");
  });
});
