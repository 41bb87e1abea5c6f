// Spaced repetition: pure functions from cards and the current time to the
// cards' next states, the study queue, counters and short labels.
import { weekdayName } from "../appearance/format";
import { t } from "../appearance/i18n";
import type { Card, CardState, DeckConfig, Grade, ReviewLog } from "./flashcardRecords";

export const DAY_MS = 86_400_000;
const MAX_REVIEW_MS = 600_000;

export interface SchedulerConfig {
  newPerDay: number;
  learningStepsMinutes: number[];
  graduatingIntervalDays: number;
  easyIntervalDays: number;
  minEase: number;
  maxEase: number;
  easyBonus: number;
  hardMultiplier: number;
}

export const DEFAULT_CONFIG: SchedulerConfig = {
  newPerDay: 20,
  learningStepsMinutes: [10, 1440],
  graduatingIntervalDays: 1,
  easyIntervalDays: 4,
  minEase: 1.3,
  maxEase: 5,
  easyBonus: 1.3,
  hardMultiplier: 1.2,
};

export function resolveDeckConfig(config: DeckConfig | undefined): SchedulerConfig {
  const steps = (config?.learningStepsMinutes ?? []).filter((step) => step > 0);
  return {
    ...DEFAULT_CONFIG,
    newPerDay: typeof config?.newPerDay === "number" ? config.newPerDay : DEFAULT_CONFIG.newPerDay,
    learningStepsMinutes: steps.length > 0 ? steps : DEFAULT_CONFIG.learningStepsMinutes,
  };
}

const EASE_CHANGE: Record<Grade, number> = { again: 0, hard: -0.15, good: 0, easy: 0.15 };

function clampEase(value: number, config: SchedulerConfig): number {
  if (!Number.isFinite(value)) return config.minEase;
  return Math.min(config.maxEase, Math.max(config.minEase, value));
}

interface Schedule {
  state: CardState;
  ease: number;
  reps: number;
  lapses: number;
  intervalDays: number;
}

function nextSchedule(card: Card, grade: Grade, config: SchedulerConfig): Schedule {
  const steps = config.learningStepsMinutes;
  const { state, ease, reps, lapses, intervalDays } = card;
  if (grade === "again") {
    return {
      state: "learning",
      ease: clampEase(ease - 0.2, config),
      reps: 0,
      lapses: state === "review" ? lapses + 1 : lapses,
      intervalDays: steps[0] / 1440,
    };
  }
  if (state === "new" || state === "learning") {
    const target = grade === "easy" ? steps.length : reps + 1;
    if (target >= steps.length) {
      return {
        state: "review",
        ease: clampEase(ease + EASE_CHANGE[grade], config),
        reps: Math.max(reps + 1, 1),
        lapses,
        intervalDays: grade === "easy" ? config.easyIntervalDays : config.graduatingIntervalDays,
      };
    }
    return { state: "learning", ease, reps: target, lapses, intervalDays: steps[target] / 1440 };
  }
  const newEase = clampEase(ease + EASE_CHANGE[grade], config);
  const base = intervalDays > 0 ? intervalDays : config.graduatingIntervalDays;
  const factor = grade === "hard" ? config.hardMultiplier : grade === "easy" ? newEase * config.easyBonus : newEase;
  const product = base * factor;
  return {
    state: "review",
    ease: newEase,
    reps: reps + 1,
    lapses,
    intervalDays: product < 1 ? 1 : Math.max(1, Math.floor(product + 0.5)),
  };
}

export function reviewCard(card: Card, grade: Grade, now: number, config: SchedulerConfig = DEFAULT_CONFIG, elapsedMs?: number): Card {
  const next = nextSchedule(card, grade, config);
  const log: ReviewLog = { ts: now, grade, state: card.state, ivl: next.intervalDays };
  if (typeof elapsedMs === "number" && Number.isFinite(elapsedMs) && elapsedMs >= 0) {
    log.ms = Math.min(Math.round(elapsedMs), MAX_REVIEW_MS);
  }
  return {
    ...card,
    ...next,
    dueDate: now + Math.round(next.intervalDays * DAY_MS),
    lastReviewedAt: now,
    history: [...(card.history ?? []), log],
  };
}

export function previewIntervals(card: Card, now: number, config: SchedulerConfig): Record<Grade, number> {
  const interval = (grade: Grade) => reviewCard(card, grade, now, config).intervalDays;
  return { again: interval("again"), hard: interval("hard"), good: interval("good"), easy: interval("easy") };
}

export function isDue(card: Card, now: number): boolean {
  return card.state !== "new" && card.dueDate !== undefined && card.dueDate <= now;
}

export type CardBucket = "new" | "learning" | "due" | "settled";

export function cardBucket(card: Card, now: number): CardBucket {
  if (card.state === "new") return "new";
  if (card.state === "learning") return "learning";
  return isDue(card, now) ? "due" : "settled";
}

export function reviewQueue(cards: readonly Card[], now: number, config: SchedulerConfig): Card[] {
  const due = cards.filter((card) => isDue(card, now)).sort((a, b) => (a.dueDate ?? 0) - (b.dueDate ?? 0));
  const fresh = cards
    .filter((card) => card.state === "new")
    .sort((a, b) => a.createdAt - b.createdAt)
    .slice(0, Math.max(0, config.newPerDay));
  return [...due, ...fresh];
}

export function dueCount(cards: readonly Card[], now: number, config: SchedulerConfig): number {
  return reviewQueue(cards, now, config).length;
}

/** The order key shared by practice runs and the card list: due first, then undated, then new. */
export function scheduleKey(card: Card, newBeforeUndated = false): number {
  const top = Number.MAX_SAFE_INTEGER;
  if (card.state === "new") return newBeforeUndated ? top - 1 : top;
  if (card.dueDate !== undefined) return card.dueDate;
  return newBeforeUndated ? top : top - 1;
}

export function practiceOrder(cards: readonly Card[]): Card[] {
  return [...cards].sort((a, b) => scheduleKey(a) - scheduleKey(b));
}

export function retentionOf(cards: readonly Card[]): number | null {
  let entries = 0;
  let kept = 0;
  for (const card of cards) {
    for (const log of card.history ?? []) {
      entries += 1;
      if (log.grade !== "again") kept += 1;
    }
  }
  return entries === 0 ? null : kept / entries;
}

export interface DeckStats {
  total: number;
  due: number;
  newCount: number;
  learning: number;
  settled: number;
  addedThisWeek: number;
  retention: number | null;
  nextDue: number | null;
}

export function deckStats(cards: readonly Card[], now: number, config: SchedulerConfig): DeckStats {
  const later = cards.map((card) => card.dueDate).filter((due): due is number => due !== undefined && due > now);
  const newCount = cards.filter((card) => card.state === "new").length;
  const learning = cards.filter((card) => card.state === "learning").length;
  return {
    total: cards.length,
    due: dueCount(cards, now, config),
    newCount,
    learning,
    settled: cards.length - newCount - learning,
    addedThisWeek: cards.filter((card) => card.createdAt >= now - 7 * DAY_MS).length,
    retention: retentionOf(cards),
    nextDue: later.length > 0 ? Math.min(...later) : null,
  };
}

const span = (key: string, count?: number) => t(`flashcards:span.${key}`, count === undefined ? undefined : { count });

export function intervalLabel(days: number): string {
  if (days <= 0) return span("now");
  if (days < 1 / 24) return span("minutes", Math.max(1, Math.round(days * 1440)));
  if (days < 1) return span("hours", Math.round(days * 24));
  if (days < 30) return span("wholeDays", Math.round(days));
  if (days < 365) return span("months", Math.round(days / 30));
  return span("years", Math.round(days / 365));
}

export function dueLabel(card: Card, now: number): string {
  if (card.state === "new" || card.dueDate === undefined) return "—";
  const days = (card.dueDate - now) / DAY_MS;
  if (days < 1) return span("today");
  if (days < 30) return span("days", Math.round(days));
  if (days < 365) return span("months", Math.round(days / 30));
  return span("years", Math.round(days / 365));
}

export const weekdayLabel = (instant: number) => weekdayName(new Date(instant).getDay(), "short").toLocaleUpperCase();

/** How long ago a card was last seen, for the study card's corner. */
export function agoLabel(lastReviewedAt: number, now: number): string {
  const days = (now - lastReviewedAt) / DAY_MS;
  if (days < 1) return span("today");
  if (days < 30) return span("daysAgo", Math.round(days));
  if (days < 365) return span("monthsAgo", Math.round(days / 30));
  return span("yearsAgo", Math.round(days / 365));
}

export function progressTone(share: number): "amber" | "sage" {
  return share < 0.4 ? "amber" : "sage";
}
