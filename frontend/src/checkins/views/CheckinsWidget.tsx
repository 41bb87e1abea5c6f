// The Today board's check-ins tile: whether I am in, and my last seven days of hours.
import { useCallback, useEffect, useState } from "react";
import { formatDate, weekdayName } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { myCheckins } from "../../companies/commands";
import { formatClock, formatTimeOfDay } from "../../companies/format";
import type { CheckinEntry } from "../../companies/records";
import { useCompanies, useCompanyNotices, useMountedRef } from "../../companies/useCompanies";
import { useNow } from "../../widgets/useNow";
import { addDays, localDayKey, weekdayOf } from "../../tasks/calendarDays";
import type { WidgetSize } from "../../today/boardLayout";
import { classNames } from "../../widgets/classNames";
import { daysAgo, weekOfShifts } from "../shifts";
import "../../companies/companies.css";
import "./checkins.css";

const WIDGET_ENTRIES = 30;
const ROWS_FROM: readonly WidgetSize[] = ["large", "full"];

function useMyEntries(companyId: string | null) {
  const [entries, setEntries] = useState<CheckinEntry[] | null>(null);
  const mounted = useMountedRef();
  const load = useCallback(() => {
    if (!companyId) return;
    myCheckins(companyId, WIDGET_ENTRIES)
      .catch((failure) => {
        console.warn("[zintra] check-ins widget failed:", failure);
        return [];
      })
      .then((list) => mounted.current && setEntries(list));
  }, [companyId, mounted]);
  useEffect(() => {
    setEntries(null);
    load();
  }, [load]);
  useCompanyNotices(load);
  return entries;
}

function dayLabel(instant: number, now: number): string {
  const back = daysAgo(instant, now);
  if (back === 0) return t("checkins:widget.today");
  if (back === 1) return t("checkins:widget.yesterday");
  return formatDate(instant, { weekday: "short" });
}

function DayBars({ days, now, small }: { days: number[]; now: number; small: boolean }) {
  const largest = Math.max(1, ...days);
  const first = addDays(localDayKey(now), -6);
  return (
    <div className={classNames("w-checkins-bars", small && "is-small")} role="img" aria-label={t("checkins:widget.bars")}>
      {days.map((minutes, index) => {
        const key = addDays(first, index);
        return (
          <span key={key} className="w-checkins-bars__day" title={t("checkins:widget.barTitle", { clock: formatClock(minutes) })}>
            <span className="w-checkins-bars__track">
              <span
                className={classNames("w-checkins-bars__bar", index === 6 && "is-today")}
                style={{ height: `${(minutes / largest) * 100}%` }}
              />
            </span>
            <span className="w-checkins-bars__label">{weekdayName(weekdayOf(key), "narrow")}</span>
          </span>
        );
      })}
    </div>
  );
}

export function CheckinsWidget({ size }: { size: WidgetSize }) {
  const { companies, loaded } = useCompanies();
  const company = companies[0] ?? null;
  const entries = useMyEntries(company?.id ?? null);
  const now = useNow(60_000);
  if (!loaded) return <p className="w-empty">{t("checkins:widget.checking")}</p>;
  if (!company) return <p className="w-empty">{t("checkins:widget.noCompany")}</p>;
  if (!entries) return <p className="w-empty">{t("checkins:widget.checking")}</p>;

  const week = weekOfShifts(entries, now);
  const onSite = week.today.find((entry) => entry.status === "on_site" || entry.status === "late");
  return (
    <div className="w-body" data-testid="checkins-widget">
      <div className="w-body--row">
        {onSite ? (
          <div className="w-figure w-checkins-live">
            <span className="w-figure__value">
              <span className="w-checkins-live__dot" aria-hidden="true" />
              {formatTimeOfDay(onSite.checkInAt)}
            </span>
            <span className="w-figure__label caption">{t("checkins:widget.onSiteSince")}</span>
          </div>
        ) : week.today.length > 0 ? (
          <div className="w-figure">
            <span className="w-figure__value">{formatClock(week.todayMinutes)}</span>
            <span className="w-figure__label caption">{t("checkins:widget.clockedToday")}</span>
          </div>
        ) : (
          <div className="w-figure">
            <span className="w-figure__value">{t("checkins:widget.notIn")}</span>
            <span className="w-figure__label caption">{t("checkins:widget.notYet", { company: company.name })}</span>
          </div>
        )}
        <div className="w-figure w-checkins-week">
          <span className="w-figure__value">{formatClock(week.weekMinutes)}</span>
          <span className="w-figure__label caption">{t("checkins:widget.lastWeek")}</span>
        </div>
      </div>
      {week.weekMinutes > 0 && <DayBars days={week.days} now={now} small={size === "small"} />}
      {ROWS_FROM.includes(size) && (
        <ul className="w-checkins-rows">
          {entries.slice(0, 4).map((entry) => (
            <li key={entry.id} className="w-checkins-rows__row">
              <span className="w-checkins-rows__day">{dayLabel(entry.checkInAt, now)}</span>
              <span>
                {formatTimeOfDay(entry.checkInAt)} –{" "}
                {entry.checkOutAt === null ? t("checkins:widget.now") : formatTimeOfDay(entry.checkOutAt)}
              </span>
              {entry.status === "missing_checkout" ? (
                <span className="w-checkins-rows__end checkin-tone-oxblood">{t("checkins:widget.noOut")}</span>
              ) : (
                <span className={classNames("w-checkins-rows__end", entry.checkOutAt === null && "checkin-tone-sage-deep")}>
                  {formatClock(entry.workedMinutes)}
                </span>
              )}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
