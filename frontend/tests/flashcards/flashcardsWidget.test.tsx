import { describe, expect, it } from "vitest";
import { decksByDue, FlashcardsWidget, stackDepth } from "../../src/flashcards/views/FlashcardsWidget";
import { normalizeCard, normalizeDeck } from "../../src/flashcards/flashcardRecords";
import { installFakeNative, settle } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const HOUR = 3_600_000;
const deck = (id: string, name: string, archivedAt?: number) => ({
  id,
  name,
  description: "",
  icon: "cards",
  accent: "sage",
  archivedAt,
  createdAt: 1,
  updatedAt: 1,
});
const reviewCard = (id: string, deckId: string, dueIn: number, grades: string[] = []) => ({
  id,
  deckId,
  front: "<p>f</p>",
  back: "<p>b</p>",
  state: "review",
  dueDate: Date.now() + dueIn,
  intervalDays: 3,
  ease: 2.5,
  reps: 2,
  lapses: 0,
  history: grades.map((grade, i) => ({ ts: i + 1, grade, ivl: 1 })),
  createdAt: 1,
  updatedAt: 1,
});

describe("the flashcards widget", () => {
  const root = useTestRoot();

  it.each([
    [0, 1],
    [4, 2],
    [5, 3],
    [19, 3],
    [20, 4],
  ])("draws %i due cards as a stack of %i", (due, depth) => {
    expect(stackDepth(due)).toBe(depth);
  });

  it("leaves archived decks out and puts the decks with the most due first", () => {
    const decks = [deck("a", "Kana"), deck("b", "Verbs"), deck("z", "Old", 5)].map(normalizeDeck);
    const cards = [reviewCard("1", "b", -HOUR), reviewCard("2", "z", -HOUR)].map(normalizeCard);
    expect(decksByDue(decks, cards, Date.now()).map(({ deck: d, due }) => [d.name, due])).toEqual([
      ["Verbs", 1],
      ["Kana", 0],
    ]);
  });

  async function show(size: "small" | "large", decks: unknown[], cards: unknown[]) {
    const native = installFakeNative();
    native.handlers.flashcard_decks_list = () => decks;
    native.handlers.flashcard_cards_list = () => cards;
    native.handlers.flashcard_folders_list = () => [];
    await root.render(<FlashcardsWidget size={size} />);
    await settle(20);
    return document.querySelector('[data-testid="flashcards-widget"]')?.textContent ?? document.querySelector(".w-empty")?.textContent;
  }

  it("shows the cards due now, the retention, the decks and the week at large", async () => {
    const cards = [
      reviewCard("1", "a", -HOUR, ["good", "again"]),
      reviewCard("2", "a", -2 * HOUR),
      reviewCard("3", "b", 30 * HOUR),
      reviewCard("4", "z", -HOUR),
    ];
    const text = await show("large", [deck("a", "Kana"), deck("b", "Verbs"), deck("z", "Old", 5)], cards);
    expect(text).toContain("2cards due now · 50% retention");
    expect(text).toContain("Kana2 due");
    expect(text).toContain("Verbsclear");
    expect(text).not.toContain("Old");
    expect(document.querySelectorAll(".flashcards-widget__bars .week-bars__day")).toHaveLength(7);
    expect(document.querySelectorAll(".flashcards-widget__stack > span")).toHaveLength(2);
  });

  it("shows only the count when small, and asks for a deck when there is none", async () => {
    const text = await show("small", [deck("a", "Kana")], [reviewCard("1", "a", -HOUR, ["good"])]);
    expect(text).toBe("1card due now");
    root.remount();
    expect(await show("small", [deck("z", "Old", 5)], [])).toBe("No decks yet — open Flashcards to build one.");
  });
});
