// What a person without a manager's role sees: the shift card and their finished shifts.
import { useCallback, useEffect, useState } from "react";
import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import { myCheckins } from "../../companies/commands";
import { formatClock, formatTimeOfDay } from "../../companies/format";
import type { CheckinEntry, Company } from "../../companies/records";
import { useCompanyNotices, useMountedRef } from "../../companies/useCompanies";
import { atLeast, usePaneSize } from "../../frame/paneSize";
import { classNames } from "../../widgets/classNames";
import { ShiftCard } from "./ShiftCard";

const RECENT_ENTRIES = 30;

function RecentShifts({ company }: { company: Company }) {
  const [shifts, setShifts] = useState<CheckinEntry[]>([]);
  const mounted = useMountedRef();
  const reload = useCallback(async () => {
    const list = await myCheckins(company.id, RECENT_ENTRIES).catch((failure) => {
      console.warn("[zintra] recent shifts failed:", failure);
      return [];
    });
    if (mounted.current) setShifts(list.filter((entry) => entry.checkOutAt !== null));
  }, [company.id, mounted]);
  useEffect(() => {
    void reload();
  }, [reload]);
  useCompanyNotices(() => void reload());

  return (
    <section className="recent-shifts">
      <h2 className="checkins-heading">{t("checkins:recent.title")}</h2>
      {shifts.length === 0 ? (
        <p className="checkins-empty">{t("checkins:recent.empty")}</p>
      ) : (
        <ul className="recent-shifts__list" data-testid="checkins-recent">
          {shifts.map((entry) => (
            <li key={entry.id} className="recent-shifts__row">
              <span className="recent-shifts__date">
                {formatDate(entry.checkInAt, { weekday: "short", month: "short", day: "numeric" })}
              </span>
              <span className="recent-shifts__times">
                {formatTimeOfDay(entry.checkInAt)}–{formatTimeOfDay(entry.checkOutAt!)} · {formatClock(entry.workedMinutes)}
              </span>
              {entry.workSummary && <span className="recent-shifts__summary">{entry.workSummary}</span>}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function EmployeeView({ company }: { company: Company }) {
  const wide = atLeast(usePaneSize().sizeClass, "lg");
  return (
    <div className={classNames("employee-view", wide && "employee-view--wide")}>
      <ShiftCard company={company} />
      <RecentShifts company={company} />
    </div>
  );
}
