// The Today widget of focus: the running session against its length, or the
// focus earned today against the goal, the streak, and the week's bars.
import { useEffect, useState } from "react";
import { durationUnit } from "../../appearance/duration";
import { t } from "../../appearance/i18n";
import { orFallback } from "../../bridge/commands";
import type { WidgetSize } from "../../today/boardLayout";
import { useNow } from "../../widgets/useNow";
import { ProgressRing } from "../../widgets/ProgressRing";
import { focusElapsedSeconds, formatFocusDuration, getActivityToday, getActivityWeek, type DailyActivity } from "../focusApi";
import { dayLabel } from "../focusPageData";
import { useFocusState } from "../useFocusState";
import { WeekBarChart } from "../../widgets/WeekBarChart";
import "./focusWidget.css";

interface Activity {
  today: DailyActivity | null;
  streakDays: number;
  week: DailyActivity[];
}

/** Today's and the week's roll-ups, read again whenever a session starts, pauses or ends. */
function useActivity(withWeek: boolean, sessionKey: string): Activity | null {
  const [activity, setActivity] = useState<Activity | null>(null);
  useEffect(() => {
    let live = true;
    void Promise.all([
      orFallback(getActivityToday(), "read today's focus", null),
      withWeek ? orFallback(getActivityWeek(), "read the week's focus", []) : Promise.resolve([]),
    ]).then(([today, week]) => {
      if (live) setActivity({ today: today?.today ?? null, streakDays: today?.streakDays ?? 0, week: Array.isArray(week) ? week : [] });
    });
    return () => {
      live = false;
    };
  }, [withWeek, sessionKey]);
  return activity;
}

function Ring({ done, total, label }: { done: number; total: number; label: string }) {
  return (
    <span className="w-ring" role="img" aria-label={label}>
      <ProgressRing done={done} total={total} size={56} />
    </span>
  );
}

function WeekBars({ week }: { week: DailyActivity[] }) {
  const most = Math.max(1, ...week.map((day) => day.earnedFocusSec));
  return (
    <WeekBarChart
      className="focus-widget-bars"
      ariaLabel={t("focus:widget.week")}
      days={week.map((day) => ({
        key: day.date,
        title: `${dayLabel(day.date)} · ${formatFocusDuration(day.earnedFocusSec)}`,
        label: dayLabel(day.date),
        share: day.earnedFocusSec / most,
        marked: day.hitGoal,
      }))}
    />
  );
}

export function FocusWidget({ size }: { size: WidgetSize }) {
  const state = useFocusState();
  const now = useNow();
  const withWeek = size === "large" || size === "full";
  const activity = useActivity(withWeek, `${state?.active}-${state?.paused}-${state?.startedAt}`);
  if (!state && !activity) return <p className="w-empty">{t("focus:widget.reading")}</p>;

  if (state?.active) {
    const minutes = Math.max(1, state.durationMinutes ?? 0);
    const elapsed = focusElapsedSeconds(state, now);
    return (
      <div className="w-body w-body--row" data-testid="focus-widget">
        <div className="w-figure">
          <span className="w-figure__value">{`${formatFocusDuration(elapsed)} / ${durationUnit("minute", minutes)}`}</span>
          <span className="w-figure__label caption">{t(state.paused ? "focus:widget.paused" : "focus:widget.inSession")}</span>
        </div>
        <Ring done={Math.min(elapsed, minutes * 60)} total={minutes * 60} label={t("focus:widget.sessionRing", { minutes })} />
      </div>
    );
  }

  const earned = activity?.today?.earnedFocusSec ?? 0;
  const goal = activity?.today?.goalSec ?? 0;
  const streak = activity?.streakDays ?? 0;
  return (
    <div className="w-body" data-testid="focus-widget">
      <div className="w-body--row">
        <div className="w-figure">
          <span className="w-figure__value">{earned > 0 ? formatFocusDuration(earned) : "—"}</span>
          <span className="w-figure__label caption">{t("focus:widget.focusedToday")}</span>
        </div>
        {goal > 0 && (
          <Ring done={Math.min(earned, goal)} total={goal} label={t("focus:widget.goalRing", { goal: formatFocusDuration(goal) })} />
        )}
      </div>
      {streak > 0 && <p className="w-note">{t("focus:widget.streak", { count: streak })}</p>}
      {withWeek && activity && activity.week.length > 0 && <WeekBars week={activity.week} />}
    </div>
  );
}
