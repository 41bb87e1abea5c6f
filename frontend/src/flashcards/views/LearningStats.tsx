// The statistics view over a set of cards: four tiles and six charts over a
// chosen range of local days.
import { useMemo, useState, type ReactNode } from "react";
import { formatDate, formatNumber } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { PillTabs } from "../../widgets/PillTabs";
import type { Card } from "../flashcardRecords";
import {
  axisLabel,
  dailyBuckets,
  durationText,
  gradeTotals,
  INTERVAL_BANDS,
  intervalSpread,
  isLabelled,
  MATURE_DAYS,
  maturityCounts,
  perCardTimeText,
  rangeSummary,
  startOfDay,
  upcomingDue,
  addDays,
} from "../learningStats";
import { BandBars, CompositionBar, RetentionLine, StackedColumns, StatCard, type Column } from "../../widgets/StatCharts";

const RANGES = [
  { value: "7", label: "flashcards:stats.days7" },
  { value: "30", label: "flashcards:stats.days30" },
  { value: "90", label: "flashcards:stats.days90" },
  { value: "365", label: "flashcards:stats.year" },
] as const;
type Range = (typeof RANGES)[number]["value"];

const pct = (value: number) => `${Math.round(value * 100)}%`;

function Panel({ title, aside, hint, children }: { title: string; aside?: ReactNode; hint: string; children: ReactNode }) {
  return (
    <section className="stats-panel">
      <header className="stats-panel__head">
        <h3>{title}</h3>
        {aside}
      </header>
      {children}
      <p className="stats-panel__hint">{hint}</p>
    </section>
  );
}

const Legend = ({ items }: { items: [string, string][] }) => (
  <span className="stats-legend">
    {items.map(([label, tone]) => (
      <span key={label}>
        <span className={`composition__dot tone-bg-${tone}`} />
        {label}
      </span>
    ))}
  </span>
);

export function LearningStats({ cards, now, scope }: { cards: readonly Card[]; now: number; scope: string }) {
  const [range, setRange] = useState<Range>("30");
  const days = Number(range);
  const today = startOfDay(now);
  const data = useMemo(() => {
    const buckets = dailyBuckets(cards, today, days);
    return {
      buckets,
      summary: rangeSummary(buckets),
      grades: gradeTotals(buckets),
      maturity: maturityCounts(cards),
      bands: intervalSpread(cards),
      upcoming: upcomingDue(cards, today, 14),
    };
  }, [cards, today, days]);
  const { buckets, summary, grades, maturity, bands, upcoming } = data;
  const labelOf = (index: number) => (isLabelled(index, buckets.length, days) ? axisLabel(buckets[index].day, days) : null);
  const untyped = buckets.reduce((sum, bucket) => sum + bucket.untypedReviews, 0);

  const dayColumns: Column[] = buckets.map((bucket, index) => ({
    label: labelOf(index),
    segments: [
      { value: bucket.recalls, tone: "sage" },
      { value: bucket.learning, tone: "amber" },
      { value: bucket.introduced, tone: "sky" },
    ],
    details: [
      t("flashcards:stats.review", { count: bucket.reviews }),
      ...(bucket.introduced ? [t("flashcards:stats.newCount", { count: bucket.introduced })] : []),
      ...(bucket.retention !== null ? [t("flashcards:stats.recallPct", { p: Math.round(bucket.retention * 100) })] : []),
      ...(bucket.timeMs !== null ? [durationText(bucket.timeMs)] : []),
    ],
  }));
  const timeColumns: Column[] = buckets.map((bucket, index) => ({
    label: labelOf(index),
    segments: [{ value: bucket.timeMs ?? 0, tone: "sage" }],
    details:
      bucket.timeMs !== null
        ? [
            durationText(bucket.timeMs),
            t("flashcards:stats.timed", { count: bucket.timedReviews }),
            t("flashcards:stats.aCard", { time: perCardTimeText(bucket.timeMs / bucket.timedReviews) }),
          ]
        : bucket.reviews > 0
          ? [t("flashcards:stats.notTimed", { count: bucket.reviews })]
          : [],
  }));
  const upcomingColumns: Column[] = upcoming.map((count, index) => {
    const day = addDays(today, index);
    const label = axisLabel(day, 14);
    return {
      label,
      strong: index === 0,
      segments: [{ value: count, tone: index === 0 ? "sage-deep" : "sage" }],
      details: [index === 0 ? t("flashcards:stats.today") : label, t("flashcards:stats.cardDue", { count })],
    };
  });
  const upcomingTotal = upcoming.reduce((sum, count) => sum + count, 0);

  return (
    <div className="learning-stats" data-testid="learning-stats">
      <div className="learning-stats__bar">
        <span className="learning-stats__scope">{scope}</span>
        <PillTabs
          value={range}
          onChange={setRange}
          ariaLabel={t("flashcards:stats.range")}
          options={RANGES.map((item) => ({ value: item.value, label: t(item.label) }))}
        />
      </div>
      <div className="learning-stats__tiles">
        <StatCard
          label={t("flashcards:stats.reviews")}
          value={formatNumber(summary.reviews)}
          sub={summary.daysStudied > 0 ? t("flashcards:stats.overDays", { count: summary.daysStudied }) : t("flashcards:stats.noneInRange")}
          trend={buckets.map((bucket) => bucket.reviews)}
        />
        <StatCard
          label={t("flashcards:stats.timeStudied")}
          value={summary.timeMs !== null ? durationText(summary.timeMs) : "—"}
          sub={
            summary.msPerReview !== null
              ? t("flashcards:stats.aCard", { time: perCardTimeText(summary.msPerReview) })
              : t("flashcards:stats.notMeasured")
          }
        />
        <StatCard
          label={t("flashcards:stats.accuracy")}
          value={summary.retention !== null ? pct(summary.retention) : "—"}
          sub={t("flashcards:stats.firstExcluded")}
          trend={buckets.flatMap((bucket) => (bucket.retention !== null ? [bucket.retention] : []))}
        />
        <StatCard
          label={t("flashcards:stats.cardsStarted")}
          value={formatNumber(summary.cardsStarted)}
          sub={t("flashcards:stats.inTotal", { count: cards.length })}
        />
      </div>
      <div className="learning-stats__panels">
        <Panel
          title={t("flashcards:stats.dayByDay")}
          aside={
            <Legend
              items={[
                [t("flashcards:stats.recall"), "sage"],
                [t("flashcards:stats.learning"), "amber"],
                [t("flashcards:stats.new"), "sky"],
              ]}
            />
          }
          hint={untyped > 0 ? t("flashcards:stats.untypedHint", { count: untyped }) : t("flashcards:stats.dayByDayHint")}
        >
          <StackedColumns columns={dayColumns} height={148} />
        </Panel>
        <Panel title={t("flashcards:stats.accuracy")} hint={t("flashcards:stats.accuracyHint")}>
          <RetentionLine
            points={buckets.map((bucket, index) => ({
              value: bucket.retention,
              label: labelOf(index) ?? formatDate(bucket.day, { day: "numeric", month: "short", year: "numeric" }),
            }))}
          />
        </Panel>
        <Panel
          title={t("flashcards:stats.timeStudied")}
          hint={
            summary.timeMs === null
              ? t("flashcards:stats.timeHintNone")
              : t("flashcards:stats.timeHint", {
                  duration: durationText(summary.timeMs),
                  perCard: perCardTimeText(summary.msPerReview ?? 0),
                })
          }
        >
          <StackedColumns columns={timeColumns} height={92} emptyText={t("flashcards:stats.noTimed")} />
        </Panel>
        <Panel title={t("flashcards:stats.standing")} hint={t("flashcards:stats.standingHint")}>
          <CompositionBar
            parts={[
              { label: t("flashcards:stats.mature"), count: maturity.mature, tone: "sage-deep" },
              { label: t("flashcards:stats.young"), count: maturity.young, tone: "sage" },
              { label: t("flashcards:stats.learning"), count: maturity.learning, tone: "amber" },
              { label: t("flashcards:stats.notStarted"), count: maturity.new, tone: "sage-mid" },
            ]}
          />
        </Panel>
        <Panel title={t("flashcards:stats.spread")} hint={t("flashcards:stats.spreadHint")}>
          <BandBars
            bands={bands.map((band, index) => ({
              label: band.label,
              count: band.count,
              strong: INTERVAL_BANDS[index].from >= MATURE_DAYS,
            }))}
          />
        </Panel>
        <Panel
          title={t("flashcards:stats.comingUp")}
          aside={<span className="stats-figure">{t("flashcards:stats.cardsCaps", { count: upcomingTotal })}</span>}
          hint={t("flashcards:stats.comingUpHint")}
        >
          <StackedColumns columns={upcomingColumns} height={92} emptyText={t("flashcards:stats.nothingScheduled")} />
        </Panel>
        <Panel title={t("flashcards:stats.felt")} hint={t("flashcards:stats.feltHint")}>
          <CompositionBar
            parts={[
              { label: t("flashcards:stats.easy"), count: grades.easy, tone: "sage-deep" },
              { label: t("flashcards:stats.good"), count: grades.good, tone: "sage" },
              { label: t("flashcards:stats.hard"), count: grades.hard, tone: "amber" },
              { label: t("flashcards:stats.again"), count: grades.again, tone: "rose" },
            ]}
          />
        </Panel>
      </div>
    </div>
  );
}
