// The Insights tab: the week's averages, the growth rings, daily bars, top programs and observations.
import { t } from "../../appearance/i18n";
import { Card } from "../../widgets/Card";
import { ProgressBar } from "../../widgets/ProgressBar";
import { classNames } from "../../widgets/classNames";
import { formatFocusDuration } from "../focusApi";
import { patternLines, type FocusPageData } from "../focusPageData";
import { rowName } from "./ActivityTab";

const RINGS_SIZE = 220;

const average = (values: number[]) => (values.length ? values.reduce((sum, value) => sum + value, 0) / values.length : 0);

function GrowthRings({ data }: { data: FocusPageData }) {
  const largest = Math.max(1, ...data.week.map((day) => day.focusSeconds));
  const count = data.week.length;
  return (
    <svg viewBox={`0 0 ${RINGS_SIZE} ${RINGS_SIZE}`} width={RINGS_SIZE} height={RINGS_SIZE} aria-hidden="true">
      {data.week.map((day, index) => {
        const share = count > 1 ? index / (count - 1) : 0;
        return (
          <circle
            key={day.date}
            className={classNames("focus-rings__ring", day.hitGoal && "is-goal", day.partial && "is-today")}
            cx={RINGS_SIZE / 2}
            cy={RINGS_SIZE / 2}
            r={RINGS_SIZE * (0.1 + 0.34 * share)}
            strokeWidth={2 + (7 * day.focusSeconds) / largest}
            opacity={0.22 + 0.78 * day.ratio}
          />
        );
      })}
    </svg>
  );
}

export function InsightsTab({ data }: { data: FocusPageData }) {
  const focusMinutes = data.week.map((day) => Math.round(day.focusSeconds / 60));
  const largestMinutes = Math.max(1, ...focusMinutes);
  const largestApp = Math.max(1, ...data.topAppsThisWeek.map((row) => row.seconds));
  const patterns = patternLines(data.week, {
    empty: t("focus:insights.noPatterns"),
    strongest: (day) => t("focus:insights.strongest", { day }),
    goal: (hit, days) => t("focus:insights.goalDays", { hit, days }),
  });
  return (
    <div className="focus-insights" data-testid="focus-insights">
      <div className="focus-figures">
        <Card>
          <p className="focus-figure__label">{t("focus:insights.avgFocus")}</p>
          <p className="focus-figure__value">{formatFocusDuration(average(data.week.map((day) => day.focusSeconds)))}</p>
          <svg
            className="focus-trend"
            viewBox={`0 0 ${Math.max(1, focusMinutes.length - 1) * 10} 20`}
            preserveAspectRatio="none"
            aria-hidden="true"
          >
            <polyline points={focusMinutes.map((minutes, index) => `${index * 10},${20 - (minutes / largestMinutes) * 20}`).join(" ")} />
          </svg>
        </Card>
        <Card>
          <p className="focus-figure__label">{t("focus:insights.ratio")}</p>
          <p className="focus-figure__value">{Math.round(average(data.week.map((day) => day.ratio)) * 100)}%</p>
          <p className="focus-hint">{t("focus:insights.ratioSub")}</p>
        </Card>
        <Card>
          <p className="focus-figure__label">{t("focus:insights.streak")}</p>
          <p className="focus-figure__value">{t("focus:insights.days", { count: data.streakDays })}</p>
        </Card>
      </div>
      <Card>
        <h3>{t("focus:insights.rings")}</h3>
        <div className="focus-rings">
          <GrowthRings data={data} />
          <p className="focus-rings__streak">
            <strong>{data.streakDays}</strong> {t("focus:insights.dayStreak")}
          </p>
        </div>
      </Card>
      <Card>
        <h3>{t("focus:insights.week")}</h3>
        <div className="focus-bars">
          {data.week.map((day, index) => (
            <div key={day.date} className={classNames("focus-bars__day", day.partial && "is-today")}>
              <div
                className="focus-bars__bar"
                style={{ height: `${(focusMinutes[index] / largestMinutes) * 100}%` }}
                title={`${focusMinutes[index]}`}
              />
              <span>{day.label}</span>
            </div>
          ))}
        </div>
      </Card>
      <Card>
        <h3>{t("focus:insights.topApps")}</h3>
        <ul className="focus-ledger">
          {data.topAppsThisWeek.map((row) => (
            <li key={row.app} className="focus-ledger__row">
              <span className="focus-ledger__name">{rowName(row)}</span>
              <ProgressBar value={(row.seconds / largestApp) * 100} />
              <span className="focus-ledger__category">{t(`focus:activity.categories.${row.category}`)}</span>
              <span className="focus-ledger__time">{formatFocusDuration(row.seconds)}</span>
            </li>
          ))}
        </ul>
      </Card>
      <Card>
        <h3>{t("focus:insights.read")}</h3>
        {patterns.map((line) => (
          <p key={line}>{line}</p>
        ))}
      </Card>
    </div>
  );
}
