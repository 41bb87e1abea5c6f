// Hand-drawn charts of the statistics view: stacked columns, the recall line,
// band bars and composition bars, plus the stat tile shared with other pages.
import { useState, type ReactNode } from "react";
import { t } from "../appearance/i18n";
import { classNames } from "./classNames";

export function Sparkline({ values, color = "sage" }: { values: number[]; color?: string }) {
  if (values.length < 2) return null;
  const low = Math.min(0, ...values);
  const high = Math.max(1, ...values);
  const points = values.map((value, index) => `${(index / (values.length - 1)) * 64},${20 - ((value - low) / (high - low)) * 20}`);
  return (
    <svg className={`sparkline tone-${color}`} width={64} height={20} viewBox="0 0 64 20" aria-hidden="true">
      <polyline points={points.join(" ")} fill="none" stroke="currentColor" strokeWidth={1.5} />
    </svg>
  );
}

interface StatCardProps {
  label: string;
  value: ReactNode;
  valueColor?: string;
  sub?: ReactNode;
  progress?: number;
  progressColor?: string;
  trend?: number[];
  trendColor?: string;
  onClick?: () => void;
}

export function StatCard({
  label,
  value,
  valueColor,
  sub,
  progress,
  progressColor = "sage",
  trend,
  trendColor = "sage",
  onClick,
}: StatCardProps) {
  return (
    <div className={classNames("stat-card", onClick && "stat-card--clickable")} onClick={onClick}>
      <div className="stat-card__head">
        <span className="stat-card__label">{label}</span>
        {trend && <Sparkline values={trend} color={trendColor} />}
      </div>
      <div className={classNames("stat-card__value", valueColor && `tone-${valueColor}`)}>{value}</div>
      {progress !== undefined && (
        <div className="stat-card__progress">
          <span className={`tone-bg-${progressColor}`} style={{ width: `${Math.max(0, Math.min(100, progress))}%` }} />
        </div>
      )}
      {sub && <div className="stat-card__sub">{sub}</div>}
    </div>
  );
}

export interface Column {
  label: string | null;
  segments: { value: number; tone: string }[];
  details: string[];
  strong?: boolean;
}

export function StackedColumns({ columns, height, emptyText }: { columns: Column[]; height: number; emptyText?: string }) {
  const [hover, setHover] = useState<number | null>(null);
  const totals = columns.map((column) => column.segments.reduce((sum, segment) => sum + segment.value, 0));
  const largest = Math.max(1, ...totals);
  const anyValue = totals.some((total) => total > 0);
  const line =
    hover !== null
      ? `${columns[hover].label ?? "—"} · ${columns[hover].details.join(" · ")}`
      : anyValue
        ? t("flashcards:stats.hover")
        : (emptyText ?? t("flashcards:stats.nothingReviewed"));
  return (
    <div className="columns-chart">
      <div className="columns-chart__plot" style={{ height }} onMouseLeave={() => setHover(null)}>
        {columns.map((column, index) => {
          const total = totals[index];
          const share = total === 0 ? 0 : Math.max(3, (total / largest) * 100);
          return (
            <div
              key={index}
              className={classNames("columns-chart__column", hover !== null && hover !== index && "is-dim", column.strong && "is-strong")}
              onMouseEnter={() => setHover(index)}
            >
              <div className="columns-chart__stack" style={{ height: total === 0 ? 2 : `${share}%` }}>
                {total === 0 ? (
                  <span className="columns-chart__stub" />
                ) : (
                  column.segments.map((segment, segmentIndex) => (
                    <span
                      key={segmentIndex}
                      className={`tone-bg-${segment.tone}`}
                      style={{ height: `${(segment.value / total) * 100}%` }}
                    />
                  ))
                )}
              </div>
              <span className="columns-chart__label">{column.label ?? ""}</span>
            </div>
          );
        })}
      </div>
      <div className="columns-chart__detail">{line}</div>
    </div>
  );
}

export function RetentionLine({ points, height = 120 }: { points: { value: number | null; label: string }[]; height?: number }) {
  const present = points.filter((point) => point.value !== null) as { value: number; label: string }[];
  if (present.length === 0) return <p className="chart-empty">{t("flashcards:stats.noRecalls")}</p>;
  const width = 600;
  const x = (index: number) => (points.length === 1 ? width / 2 : (index / (points.length - 1)) * width);
  const y = (value: number) => height - 6 - value * (height - 14);
  const average = present.reduce((sum, point) => sum + point.value, 0) / present.length;
  const runs: string[] = [];
  let run: string[] = [];
  points.forEach((point, index) => {
    if (point.value === null) {
      if (run.length) runs.push(run.join(" "));
      run = [];
    } else run.push(`${x(index)},${y(point.value)}`);
  });
  if (run.length) runs.push(run.join(" "));
  const pct = (value: number) => `${Math.round(value * 100)}%`;
  return (
    <div className="retention-chart">
      <svg viewBox={`0 0 ${width} ${height}`} preserveAspectRatio="none" width="100%" height={height}>
        <line x1={0} x2={width} y1={y(average)} y2={y(average)} className="retention-chart__average" strokeDasharray="4 4" />
        {runs.map((line, index) => (
          <polyline key={index} points={line} fill="none" className="retention-chart__line" />
        ))}
        {points.map((point, index) =>
          point.value === null ? null : (
            <circle key={index} cx={x(index)} cy={y(point.value)} r={3} className="retention-chart__point">
              <title>{`${point.label}: ${pct(point.value)}`}</title>
            </circle>
          ),
        )}
      </svg>
      <div className="retention-chart__foot">
        <span>{points[0]?.label}</span>
        <span>{t("flashcards:stats.avg", { value: pct(average) })}</span>
        <span>{points[points.length - 1]?.label}</span>
      </div>
    </div>
  );
}

export function BandBars({ bands }: { bands: { label: string; count: number; strong: boolean }[] }) {
  const largest = Math.max(1, ...bands.map((band) => band.count));
  if (bands.every((band) => band.count === 0)) return <p className="chart-empty">{t("flashcards:stats.spreadEmpty")}</p>;
  return (
    <div className="band-bars">
      {bands.map((band) => (
        <div key={band.label} className={classNames("band-bars__band", band.strong && "is-strong")} title={`${band.label}: ${band.count}`}>
          <div className="band-bars__plot">
            <span style={{ height: `${Math.max(2, (band.count / largest) * 100)}%` }} />
          </div>
          <span className="band-bars__label">{band.label}</span>
        </div>
      ))}
    </div>
  );
}

export function CompositionBar({ parts }: { parts: { label: string; count: number; tone: string }[] }) {
  const total = parts.reduce((sum, part) => sum + part.count, 0);
  return (
    <div className="composition">
      <div className="composition__bar">
        {parts.map((part) => (
          <span key={part.label} className={`tone-bg-${part.tone}`} style={{ width: total ? `${(part.count / total) * 100}%` : 0 }} />
        ))}
      </div>
      <ul className="composition__legend">
        {parts.map((part) => (
          <li key={part.label}>
            <span className={`composition__dot tone-bg-${part.tone}`} />
            {part.label} <strong>{part.count}</strong>
            {total > 0 && <span className="composition__pct">{Math.round((part.count / total) * 100)}%</span>}
          </li>
        ))}
      </ul>
    </div>
  );
}
