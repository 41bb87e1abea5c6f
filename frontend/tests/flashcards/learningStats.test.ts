import { describe, expect, it } from "vitest";
import { normalizeCard, type Card, type ReviewLog } from "../../src/flashcards/flashcardRecords";
import {
  dailyBuckets,
  durationText,
  intervalSpread,
  maturityCounts,
  perCardTimeText,
  rangeSummary,
  upcomingDue,
} from "../../src/flashcards/learningStats";
import { at, useZone, ZONES } from "../tasks/support";

const card = (history: Partial<ReviewLog>[], fields: Partial<Card> = {}): Card =>
  normalizeCard({ id: "c", deckId: "d", state: "review", intervalDays: 3, createdAt: 1, updatedAt: 1, history, ...fields });

describe.each(ZONES)("statistics in %s", (zone) => {
  useZone(zone);

  it("buckets reviews by local day across the spring clock change", () => {
    // Rome moves its clocks on 2026-03-29; the week runs across it.
    const today = at("2026-03-31", "12:00");
    const cards = [
      card([
        { ts: at("2026-03-28", "23:59"), grade: "good", state: "review", ms: 4000 },
        { ts: at("2026-03-29", "00:01"), grade: "again", state: "review" },
        { ts: at("2026-03-30", "10:00"), grade: "good", state: "learning" },
        { ts: at("2026-03-23", "10:00"), grade: "good", state: "new" },
      ]),
    ];
    const buckets = dailyBuckets(cards, today, 7);
    expect(buckets).toHaveLength(7);
    expect(buckets.map((bucket) => bucket.day)).toEqual(
      ["03-25", "03-26", "03-27", "03-28", "03-29", "03-30", "03-31"].map((day) => at(`2026-${day}`)),
    );
    const reviews = buckets.map((bucket) => bucket.reviews);
    expect(reviews).toEqual([0, 0, 0, 1, 1, 1, 0]);
    expect(buckets[4]).toMatchObject({ recalls: 1, recallFailures: 1, retention: 0 });
    expect(buckets[5]).toMatchObject({ learning: 1, retention: null });
    expect(rangeSummary(buckets)).toMatchObject({ reviews: 3, daysStudied: 3, timeMs: 4000, msPerReview: 4000, retention: 0.5 });
  });

  it("starts a card on the day of its oldest entry even when the history is out of order", () => {
    const today = at("2026-10-26", "09:00");
    const cards = [
      card([
        { ts: at("2026-10-25", "20:00"), grade: "good", state: "learning" },
        { ts: at("2026-10-24", "08:00"), grade: "good", state: "new" },
      ]),
    ];
    const buckets = dailyBuckets(cards, today, 7);
    expect(buckets.map((bucket) => bucket.cardsStarted)).toEqual([0, 0, 0, 0, 1, 0, 0]);
  });

  it("counts overdue cards for today and spreads the rest by calendar day", () => {
    const today = at("2026-03-28", "15:00");
    const cards = [
      card([], { dueDate: at("2026-03-23", "09:00") }),
      card([], { dueDate: at("2026-03-30", "00:30") }),
      card([], { state: "new", dueDate: at("2026-03-28", "18:00") }),
    ];
    expect(upcomingDue(cards, today, 4)).toEqual([1, 0, 1, 0]);
  });
});

describe("card standing and texts", () => {
  it("classes a short review interval as learning in the first band", () => {
    const cards = [card([], { intervalDays: 0.5 }), card([], { intervalDays: 21 }), card([], { state: "new" })];
    expect(maturityCounts(cards)).toEqual({ new: 1, learning: 1, young: 0, mature: 1, total: 3 });
    expect(intervalSpread(cards).map((band) => band.count)).toEqual([1, 0, 0, 0, 1, 0, 0, 0]);
  });

  it("reports no time when nothing was timed", () => {
    const buckets = dailyBuckets([card([{ ts: at("2026-01-05", "09:00"), grade: "good" }])], at("2026-01-05", "10:00"), 7);
    expect(rangeSummary(buckets)).toMatchObject({ timeMs: null, msPerReview: null, reviews: 1 });
    expect(buckets[6].untypedReviews).toBe(1);
  });

  it.each([
    [59_400, "59s"],
    [61_000, "1m"],
    [3_900_000, "1h 05m"],
  ])("%s ms reads %s", (ms, text) => expect(durationText(ms)).toBe(text));

  it("writes per-card times with a decimal below ten seconds", () => {
    expect(perCardTimeText(8400)).toBe("8.4s");
    expect(perCardTimeText(12_600)).toBe("13s");
  });
});
