// Study statistics from the cards' review histories. Days are local calendar
// days stepped by date arithmetic, so a clock change never shifts a bucket.
import { durationUnit, formatDuration } from "../appearance/duration";
import { formatDate, formatNumber, weekdayName } from "../appearance/format";
import type { Card, Grade } from "./flashcardRecords";

export interface DayBucket {
  day: number;
  reviews: number;
  introduced: number;
  learning: number;
  recalls: number;
  untypedReviews: number;
  again: number;
  hard: number;
  good: number;
  easy: number;
  recallFailures: number;
  timeMs: number | null;
  timedReviews: number;
  retention: number | null;
  cardsStarted: number;
}

export interface RangeSummary {
  reviews: number;
  cardsStarted: number;
  daysStudied: number;
  timeMs: number | null;
  msPerReview: number | null;
  retention: number | null;
  busiestDay: DayBucket | null;
}

export const MATURE_DAYS = 21;

export function startOfDay(instant: number): number {
  const date = new Date(instant);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

export function addDays(instant: number, days: number): number {
  const date = new Date(instant);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days).getTime();
}

const dayCount = (days: number) => Math.max(1, Math.floor(days));

function emptyBucket(day: number): DayBucket {
  return {
    day,
    reviews: 0,
    introduced: 0,
    learning: 0,
    recalls: 0,
    untypedReviews: 0,
    again: 0,
    hard: 0,
    good: 0,
    easy: 0,
    recallFailures: 0,
    timeMs: null,
    timedReviews: 0,
    retention: null,
    cardsStarted: 0,
  };
}

export function dailyBuckets(cards: readonly Card[], today: number, days: number): DayBucket[] {
  const n = dayCount(days);
  const first = addDays(startOfDay(today), -(n - 1));
  const buckets = Array.from({ length: n }, (_, index) => emptyBucket(addDays(first, index)));
  const byDay = new Map(buckets.map((bucket) => [bucket.day, bucket]));
  const bucketOf = (ts: number) => (ts < first ? undefined : byDay.get(startOfDay(ts)));
  for (const card of cards) {
    const history = card.history ?? [];
    if (history.length === 0) continue;
    for (const log of history) {
      const bucket = bucketOf(log.ts);
      if (!bucket) continue;
      bucket.reviews += 1;
      if (log.state === "learning") bucket.learning += 1;
      else if (log.state !== "new") {
        bucket.recalls += 1;
        if (log.state === undefined) bucket.untypedReviews += 1;
        if (log.grade === "again") bucket.recallFailures += 1;
      } else bucket.introduced += 1;
      bucket[log.grade] += 1;
      if (log.ms !== undefined) {
        bucket.timeMs = (bucket.timeMs ?? 0) + log.ms;
        bucket.timedReviews += 1;
      }
    }
    const earliest = Math.min(...history.map((log) => log.ts));
    const started = bucketOf(earliest);
    if (started) started.cardsStarted += 1;
  }
  for (const bucket of buckets) {
    bucket.retention = bucket.recalls === 0 ? null : (bucket.recalls - bucket.recallFailures) / bucket.recalls;
  }
  return buckets;
}

const sum = (values: number[]) => values.reduce((total, value) => total + value, 0);

export function rangeSummary(buckets: readonly DayBucket[]): RangeSummary {
  const timed = buckets.filter((bucket) => bucket.timeMs !== null);
  const timeMs = timed.length > 0 ? sum(timed.map((bucket) => bucket.timeMs ?? 0)) : null;
  const timedReviews = sum(buckets.map((bucket) => bucket.timedReviews));
  const recalls = sum(buckets.map((bucket) => bucket.recalls));
  const failures = sum(buckets.map((bucket) => bucket.recallFailures));
  let busiestDay: DayBucket | null = null;
  for (const bucket of buckets) {
    if (bucket.reviews > 0 && (!busiestDay || bucket.reviews > busiestDay.reviews)) busiestDay = bucket;
  }
  return {
    reviews: sum(buckets.map((bucket) => bucket.reviews)),
    cardsStarted: sum(buckets.map((bucket) => bucket.cardsStarted)),
    daysStudied: buckets.filter((bucket) => bucket.reviews > 0).length,
    timeMs,
    msPerReview: timeMs && timedReviews ? timeMs / timedReviews : null,
    retention: recalls === 0 ? null : (recalls - failures) / recalls,
    busiestDay,
  };
}

export function gradeTotals(buckets: readonly DayBucket[]): Record<Grade, number> {
  const total = (grade: Grade) => sum(buckets.map((bucket) => bucket[grade]));
  return { again: total("again"), hard: total("hard"), good: total("good"), easy: total("easy") };
}

export type Maturity = "new" | "learning" | "young" | "mature";

export function maturityOf(card: Card): Maturity {
  if (card.state === "new") return "new";
  if (card.state === "learning" || card.intervalDays < 1) return "learning";
  return card.intervalDays >= MATURE_DAYS ? "mature" : "young";
}

export function maturityCounts(cards: readonly Card[]): Record<Maturity | "total", number> {
  const counts = { new: 0, learning: 0, young: 0, mature: 0, total: cards.length };
  for (const card of cards) counts[maturityOf(card)] += 1;
  return counts;
}

export const INTERVAL_BANDS = [
  { label: "<1d", from: 0 },
  { label: "1–3d", from: 1 },
  { label: "4–7d", from: 4 },
  { label: "1–3w", from: 8 },
  { label: "3w–2m", from: 21 },
  { label: "2–6m", from: 61 },
  { label: "6–12m", from: 181 },
  { label: "1y+", from: 366 },
] as const;

export function intervalSpread(cards: readonly Card[]): { label: string; from: number; count: number }[] {
  const bands = INTERVAL_BANDS.map((band) => ({ ...band, count: 0 }));
  for (const card of cards) {
    if (card.state === "new") continue;
    let index = bands.length - 1;
    while (index > 0 && card.intervalDays < bands[index].from) index -= 1;
    bands[index].count += 1;
  }
  return bands;
}

export function upcomingDue(cards: readonly Card[], today: number, days: number): number[] {
  const n = dayCount(days);
  const counts = new Array<number>(n).fill(0);
  const midnight = startOfDay(today);
  for (const card of cards) {
    if (card.state === "new" || card.dueDate === undefined) continue;
    const index = Math.max(0, dayIndex(midnight, card.dueDate));
    if (index < n) counts[index] += 1;
  }
  return counts;
}

/** Whole calendar days from a local midnight to the day of an instant (negative before it). */
function dayIndex(midnight: number, instant: number): number {
  const from = new Date(midnight);
  const to = new Date(startOfDay(instant));
  const utc = (date: Date) => Date.UTC(date.getFullYear(), date.getMonth(), date.getDate());
  return Math.round((utc(to) - utc(from)) / 86_400_000);
}

export function durationText(ms: number): string {
  const seconds = Math.round(ms / 1000);
  if (seconds < 60) return durationUnit("second", seconds);
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return durationUnit("minute", minutes);
  return formatDuration([
    ["hour", Math.floor(minutes / 60)],
    ["minute", String(minutes % 60).padStart(2, "0")],
  ]);
}

export function perCardTimeText(ms: number): string {
  const seconds = ms / 1000;
  const amount = seconds < 10 ? formatNumber(seconds, { minimumFractionDigits: 1, maximumFractionDigits: 1 }) : Math.round(seconds);
  return durationUnit("second", amount);
}

export function axisLabel(day: number, rangeDays: number): string {
  const date = new Date(day);
  if (rangeDays <= 14) return weekdayName(date.getDay(), "short").toLocaleUpperCase();
  if (rangeDays <= 92) return String(date.getDate());
  return formatDate(date, { month: "short" }).toLocaleUpperCase();
}

/** Whether the bucket at `index` of `length` carries an axis label. */
export function isLabelled(index: number, length: number, rangeDays: number): boolean {
  const step = rangeDays <= 14 ? 1 : rangeDays <= 31 ? 3 : rangeDays <= 92 ? 10 : 30;
  return index === length - 1 || (length - 1 - index) % step === 0;
}
