import { describe, expect, it } from "vitest";
import { normalizeCard, type Card, type Grade } from "../../src/flashcards/flashcardRecords";
import {
  cardBucket,
  DAY_MS,
  deckStats,
  DEFAULT_CONFIG,
  dueCount,
  dueLabel,
  intervalLabel,
  previewIntervals,
  resolveDeckConfig,
  reviewCard,
  reviewQueue,
} from "../../src/flashcards/scheduler";

const NOW = Date.UTC(2026, 2, 10, 9);
const card = (fields: Partial<Card> = {}): Card => normalizeCard({ id: "c", deckId: "d", createdAt: 1, updatedAt: 1, ...fields });

describe("grading", () => {
  it("follows the worked path from a new card to a lapse", () => {
    const steps: [Grade, Partial<Card>][] = [
      ["good", { state: "learning", reps: 1, intervalDays: 1, ease: 2.5 }],
      ["good", { state: "review", reps: 2, intervalDays: 1, ease: 2.5 }],
      ["good", { state: "review", reps: 3, intervalDays: 3, ease: 2.5 }],
      ["hard", { state: "review", reps: 4, intervalDays: 4, ease: 2.35 }],
      ["easy", { state: "review", reps: 5, intervalDays: 13, ease: 2.5 }],
      ["again", { state: "learning", reps: 0, lapses: 1, intervalDays: 10 / 1440, ease: 2.3 }],
    ];
    let current = card();
    steps.forEach(([grade, expected], index) => {
      const now = NOW + index * DAY_MS;
      current = reviewCard(current, grade, now);
      expect(current).toMatchObject(expected);
      expect(current.ease).toBeCloseTo(expected.ease!, 10);
      expect(current.dueDate).toBe(now + Math.round(current.intervalDays * DAY_MS));
      expect(current.lastReviewedAt).toBe(now);
    });
    expect(current.history!.map((log) => [log.grade, log.state])).toEqual([
      ["good", "new"],
      ["good", "learning"],
      ["good", "review"],
      ["hard", "review"],
      ["easy", "review"],
      ["again", "review"],
    ]);
  });

  it("keeps ease within its bounds", () => {
    expect(reviewCard(card({ state: "review", ease: 1.35, intervalDays: 5 }), "again", NOW).ease).toBe(1.3);
    expect(reviewCard(card({ state: "review", ease: Number.NaN, intervalDays: 5 }), "good", NOW).ease).toBe(1.3);
    expect(reviewCard(card({ state: "review", ease: 4.95, intervalDays: 5 }), "easy", NOW).ease).toBe(5);
  });

  it("counts lapses only from review and never gives a review interval under a day", () => {
    expect(reviewCard(card({ state: "learning", reps: 1 }), "again", NOW).lapses).toBe(0);
    expect(reviewCard(card({ state: "review", intervalDays: 0.5 }), "hard", NOW).intervalDays).toBe(1);
  });

  it("caps the recorded answer time at ten minutes and drops a negative one", () => {
    const logged = (elapsed: number) => reviewCard(card(), "good", NOW, DEFAULT_CONFIG, elapsed).history![0].ms;
    expect(logged(45 * 60_000)).toBe(600_000);
    expect(logged(-5)).toBeUndefined();
    expect(logged(1234.6)).toBe(1235);
  });

  it("previews each grade's interval without changing the card", () => {
    const review = card({ state: "review", intervalDays: 10, ease: 2.5 });
    expect(previewIntervals(review, NOW, DEFAULT_CONFIG)).toEqual({ again: 10 / 1440, hard: 12, good: 25, easy: 34 });
    expect(review.history).toBeUndefined();
  });
});

describe("deck settings and the queue", () => {
  it("falls back to the default steps and honours zero new cards a day", () => {
    const config = resolveDeckConfig({ learningStepsMinutes: [0, -5], newPerDay: 0 });
    expect(config.learningStepsMinutes).toEqual([10, 1440]);
    expect(reviewQueue([card()], NOW, config)).toEqual([]);
  });

  it("puts due cards first by due date, then the oldest new cards up to the day's cap", () => {
    const fresh = Array.from({ length: 25 }, (_, i) => card({ id: `n${i}`, createdAt: 100 - i }));
    const learning = card({ id: "l", state: "learning", dueDate: NOW - 1000 });
    const review = card({ id: "r", state: "review", dueDate: NOW - 5000, intervalDays: 3 });
    const queue = reviewQueue([...fresh, learning, review], NOW, DEFAULT_CONFIG);
    expect(queue.slice(0, 3).map((c) => c.id)).toEqual(["r", "l", "n24"]);
    expect(queue).toHaveLength(22);
    expect(cardBucket(learning, NOW)).toBe("learning");
    expect(dueCount(fresh, NOW, DEFAULT_CONFIG)).toBe(20);
    expect(deckStats(fresh, NOW, DEFAULT_CONFIG)).toMatchObject({ total: 25, due: 20, newCount: 25, nextDue: null });
  });
});

describe("labels", () => {
  it.each([
    [0, "NOW"],
    [1 / 48, "30 MIN"],
    [0.75, "18 H"],
    [1, "1 DAY"],
    [13, "13 DAYS"],
    [90, "3 MO"],
    [800, "2 YR"],
  ])("interval %s reads %s", (days, label) => expect(intervalLabel(days)).toBe(label));

  it("reads an overdue card as due today", () => {
    expect(dueLabel(card({ state: "review", dueDate: NOW - 3 * DAY_MS }), NOW)).toBe("TODAY");
    expect(dueLabel(card(), NOW)).toBe("—");
  });
});
