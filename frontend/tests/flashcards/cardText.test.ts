import { describe, expect, it } from "vitest";
import { buildDeckTree, flattenFolders } from "../../src/flashcards/deckTree";
import { cardPlainText, draftToCard } from "../../src/flashcards/cardText";
import { normalizeDeck, normalizeFolder } from "../../src/flashcards/flashcardRecords";
import { clampCount, generationRequest } from "../../src/flashcards/generation";

describe("drafted sides", () => {
  it.each([
    ["a < b", "<p>a &lt; b</p>"],
    ["<ul><li>x</li></ul>", "<ul><li>x</li></ul>"],
    ["<3 reasons", "<p>&lt;3 reasons</p>"],
    ["  ", ""],
  ])("%j becomes %j", (side, html) => expect(draftToCard("d", { front: side, back: "b" }).front).toBe(html));

  it("keeps only hints and examples with content", () => {
    expect(draftToCard("d", { front: "f", back: "b", hint: "   " }).extra).toBeUndefined();
    expect(draftToCard("d", { front: "f", back: "b", example: " e " }).extra).toEqual({ example: "e" });
  });

  it("reads the plain text of a side", () => {
    expect(cardPlainText('<p>Deadline; <b>expiry</b>&nbsp;date</p><img src="x">')).toBe("Deadline; expiry date");
  });
});

describe("generation requests", () => {
  const texts = { topic: "", questions: "", material: "" };
  it("sends one item per question line and no count", () => {
    const request = generationRequest({
      mode: "questions",
      texts: { ...texts, questions: "a\n\n b \nc\n" },
      attachmentIds: [],
      count: 12,
      includeDeck: false,
    });
    expect(request).toEqual({ source: { kind: "questions", items: ["a", "b", "c"] }, includeDeck: false });
  });
  it.each([
    [0, 1],
    [80, 50],
    ["", 12],
    [7.6, 8],
  ])("a count of %j becomes %s", (typed, count) => expect(clampCount(typed)).toBe(count));
});

describe("the deck tree", () => {
  it("lifts folders in a cycle or under a missing parent to the top and sorts names like a dictionary", () => {
    const folders = [
      normalizeFolder({ id: "a", name: "A", parentId: "b" }),
      normalizeFolder({ id: "b", name: "B", parentId: "a" }),
      normalizeFolder({ id: "c", name: "C", parentId: "gone" }),
      normalizeFolder({ id: "d", name: "D", parentId: "c" }),
    ];
    const decks = [
      normalizeDeck({ id: "1", name: "ärzte", folderId: "c" }),
      normalizeDeck({ id: "2", name: "Apfel", folderId: "c" }),
      normalizeDeck({ id: "3", name: "Lost", folderId: "nowhere" }),
      normalizeDeck({ id: "4", name: "Old", archivedAt: 5 }),
    ];
    const tree = buildDeckTree(folders, decks);
    expect(tree.roots.map((node) => node.folder.id)).toEqual(["a", "b", "c"]);
    expect(tree.roots[2].decks.map((deck) => deck.name)).toEqual(["Apfel", "ärzte"]);
    expect(tree.looseDecks.map((deck) => deck.id)).toEqual(["3"]);
    expect(flattenFolders(tree.roots, "c").map((flat) => flat.folder.id)).toEqual(["a", "b"]);
    expect(flattenFolders(tree.roots).find((flat) => flat.folder.id === "d")?.depth).toBe(1);
  });
});
