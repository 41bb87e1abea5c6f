// A week at a glance: one bar a day, its height the day's share of the
// busiest day, with the day's label under it.
import { classNames } from "./classNames";
import "../styles/weekBars.css";

export interface DayBar {
  key: string;
  title: string;
  label: string;
  /** From 0 to 1. */
  share: number;
  marked?: boolean;
}

export function WeekBarChart({ days, ariaLabel, className }: { days: readonly DayBar[]; ariaLabel: string; className?: string }) {
  return (
    <div className={classNames("week-bars", className)} role="img" aria-label={ariaLabel}>
      {days.map((day) => (
        <span key={day.key} className="week-bars__day" title={day.title}>
          <span className={day.marked ? "is-marked" : undefined} style={{ height: `${day.share * 100}%` }} />
          <small>{day.label}</small>
        </span>
      ))}
    </div>
  );
}
