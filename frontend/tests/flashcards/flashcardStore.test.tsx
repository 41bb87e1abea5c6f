import { beforeEach, describe, expect, it } from "vitest";
import { useFlashcards, type FlashcardsApi } from "../../src/flashcards/flashcardStore";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const folder = (id: string, parentId?: string) => ({ id, name: id, parentId, createdAt: 1, updatedAt: 1 });
const deck = (id: string, folderId?: string) => ({
  id,
  name: id,
  description: "",
  icon: "cards",
  accent: "sage",
  folderId,
  createdAt: 1,
  updatedAt: 1,
});
const card = (id: string, deckId: string) => ({
  id,
  deckId,
  front: "<p>f</p>",
  back: "<p>b</p>",
  state: "new",
  intervalDays: 0,
  ease: 2.5,
  reps: 0,
  lapses: 0,
  createdAt: 1,
  updatedAt: 1,
});

describe("the flashcards store", () => {
  const root = useTestRoot();
  let native: FakeNative;
  let api: FlashcardsApi;

  function Probe() {
    api = useFlashcards();
    return null;
  }

  beforeEach(async () => {
    native = installFakeNative();
    // The native side as a small table per collection, so that a reload reads what was written.
    const tables: Record<string, Map<string, Record<string, unknown>>> = {
      folder: new Map([folder("top"), folder("mid", "top"), folder("sub", "mid")].map((r) => [r.id, r])),
      deck: new Map([deck("a", "mid"), deck("b", "mid"), deck("c")].map((r) => [r.id, r])),
      card: new Map([card("1", "a"), card("2", "a"), card("3", "b")].map((r) => [r.id, r])),
    };
    for (const [kind, table] of Object.entries(tables)) {
      const plural = kind === "deck" ? "decks" : kind === "card" ? "cards" : "folders";
      native.handlers[`flashcard_${plural}_list`] = () => [...table.values()];
      native.handlers[`flashcard_${kind}_save`] = (args) => {
        const record = args[kind] as { id: string };
        table.set(record.id, record);
        return null;
      };
      native.handlers[`flashcard_${kind}_delete`] = (args) => {
        table.delete(args.id as string);
        return null;
      };
    }
    await root.render(<Probe />);
    await settle(20);
  });

  it("moves a removed folder's decks and sub-folders up a level before deleting it, and deletes no card", async () => {
    await root.act(() => void api.removeShelf("mid"));
    await settle(20);
    const saved = native.invocations("flashcard_deck_save").map((args) => args.deck as { id: string; folderId?: string });
    expect(saved.map((d) => [d.id, d.folderId])).toEqual([
      ["a", "top"],
      ["b", "top"],
    ]);
    expect(native.invocations("flashcard_folder_save").map((args) => (args.folder as { parentId?: string }).parentId)).toEqual(["top"]);
    expect(native.invocations("flashcard_folder_delete")).toEqual([{ id: "mid" }]);
    expect(native.invocations("flashcard_card_delete")).toEqual([]);
    expect(
      api.decks
        .filter((d) => d.folderId === "top")
        .map((d) => d.id)
        .sort(),
    ).toEqual(["a", "b"]);
  });

  it("removes a deck's cards with the deck", async () => {
    await root.act(() => api.removeDeck("a"));
    await settle(20);
    expect(native.invocations("flashcard_deck_delete")).toEqual([{ id: "a" }]);
    expect(
      native
        .invocations("flashcard_card_delete")
        .map((args) => args.id)
        .sort(),
    ).toEqual(["1", "2"]);
    expect(api.cards.map((c) => c.id)).toEqual(["3"]);
  });

  it("sends a saved card with the time of sending", async () => {
    const before = Date.now();
    await root.act(() => void api.updateCard({ ...api.cards[0], updatedAt: 5 }));
    await settle(20);
    const [sent] = native.invocations("flashcard_card_save");
    expect((sent.card as { updatedAt: number }).updatedAt).toBeGreaterThanOrEqual(before);
  });
});
