// The manager's live board: the period's recap, the shift list with its filters,
// amendments and the export.
import { useCallback, useEffect, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { checkinsRecap, listCheckins, listTeams } from "../../companies/commands";
import { FilterPill, PersonAvatar, StatusBadge } from "../../companies/CheckinsUi";
import { formatClock, formatDuration, formatTimeOfDay, recapRangeFor, type DashboardPeriod } from "../../companies/format";
import type { CheckinEntry, Company, Recap, Team } from "../../companies/records";
import { useCompanyNotices, useMountedRef } from "../../companies/useCompanies";
import { StatCard } from "../../widgets/StatCharts";
import "../../flashcards/views/flashcards.css";
import { SegmentedTabs } from "../../widgets/SegmentedTabs";
import { classNames } from "../../widgets/classNames";
import { AmendDialog } from "./AmendDialog";
import { ExportMenu } from "./ExportMenu";

const PAGE_SIZE = 20;

const PILLS: { status: string | null; key: string; tone: string; count: (recap: Recap) => number }[] = [
  { status: null, key: "all", tone: "ink", count: (recap) => recap.totalMembers },
  { status: "on_site", key: "on_site", tone: "sage", count: (recap) => recap.onSite },
  { status: "late", key: "late", tone: "amber", count: (recap) => recap.late },
  { status: "missing_checkout", key: "missing_checkout", tone: "rose", count: (recap) => recap.missingCheckout },
  { status: "checked_out", key: "checked_out", tone: "ink", count: (recap) => recap.checkedOut },
];

/** Rows whose person's name holds the search, in any letter case. */
export function matchingRows(rows: readonly CheckinEntry[], search: string): CheckinEntry[] {
  const wanted = search.trim().toLowerCase();
  return wanted ? rows.filter((row) => row.memberName.toLowerCase().includes(wanted)) : [...rows];
}

function useRecap(companyId: string, period: DashboardPeriod) {
  const [recap, setRecap] = useState<Recap | null>(null);
  const mounted = useMountedRef();
  const reload = useCallback(async () => {
    try {
      const next = await checkinsRecap(companyId, { range: recapRangeFor(period) });
      if (mounted.current) setRecap(next);
    } catch (failure) {
      console.warn("[zintra] check-ins recap failed:", failure);
    }
  }, [companyId, period, mounted]);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { recap, reload };
}

function useShiftRows(companyId: string, status: string | null, teamId: string | null) {
  const [rows, setRows] = useState<CheckinEntry[]>([]);
  const [cursor, setCursor] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const mounted = useMountedRef();
  const latest = useRef(0);
  const load = useCallback(
    async (after: string | null) => {
      const request = ++latest.current;
      setLoading(true);
      try {
        const page = await listCheckins(companyId, {
          status: status ?? undefined,
          teamId: teamId ?? undefined,
          cursor: after ?? undefined,
          limit: PAGE_SIZE,
        });
        if (!mounted.current || request !== latest.current) return;
        setRows((current) => (after ? [...current, ...page.entries] : page.entries));
        setCursor(page.nextCursor);
      } catch (failure) {
        console.warn("[zintra] check-ins list failed:", failure);
      }
      if (mounted.current && request === latest.current) setLoading(false);
    },
    [companyId, status, teamId, mounted],
  );
  useEffect(() => {
    void load(null);
  }, [load]);
  return { rows, cursor, loading, reload: () => load(null), loadMore: () => load(cursor) };
}

function useTeams(companyId: string) {
  const [teams, setTeams] = useState<Team[]>([]);
  const mounted = useMountedRef();
  useEffect(() => {
    listTeams(companyId)
      .catch((failure) => {
        console.warn("[zintra] company teams failed:", failure);
        return [];
      })
      .then((list) => mounted.current && setTeams(list));
  }, [companyId, mounted]);
  return teams;
}

function RecapCards({ recap }: { recap: Recap | null }) {
  const value = (pick: (recap: Recap) => string | number) => (recap ? pick(recap) : "—");
  return (
    <div className="checkins-stats">
      <StatCard
        label={t("checkins:dashboard.onSiteNow")}
        value={value((r) => r.onSite)}
        valueColor="sage"
        progress={recap && recap.totalMembers > 0 ? (recap.onSite / recap.totalMembers) * 100 : undefined}
        sub={
          recap
            ? t("checkins:dashboard.onSiteSub", { checkedOut: recap.checkedOut, notYetIn: recap.notYetIn })
            : t("checkins:dashboard.loading")
        }
      />
      <StatCard
        label={t("checkins:dashboard.lateToday")}
        value={value((r) => r.late)}
        valueColor="amber"
        sub={t("checkins:dashboard.lateSub")}
      />
      <StatCard
        label={t("checkins:dashboard.missing")}
        value={value((r) => r.missingCheckout)}
        valueColor={recap && recap.missingCheckout > 0 ? "rose" : undefined}
        sub={t("checkins:dashboard.missingSub")}
      />
      <StatCard
        label={t("checkins:dashboard.hours")}
        value={value((r) => formatDuration(r.workedMinutes))}
        sub={recap ? t("checkins:dashboard.hoursSub", { duration: formatDuration(recap.avgMinutesPerPerson) }) : undefined}
      />
    </div>
  );
}

function ShiftTable({ rows, loading, onOpen }: { rows: CheckinEntry[]; loading: boolean; onOpen: (entry: CheckinEntry) => void }) {
  if (rows.length === 0) {
    return <p className="checkins-empty">{t(loading ? "checkins:dashboard.loadingShifts" : "checkins:dashboard.noShifts")}</p>;
  }
  return (
    <table className="shift-table" data-testid="checkins-shift-table">
      <thead>
        <tr>
          <th>{t("checkins:dashboard.employee")}</th>
          <th>{t("checkins:dashboard.team")}</th>
          <th className="is-end">{t("checkins:dashboard.checkIn")}</th>
          <th className="is-end">{t("checkins:dashboard.checkOut")}</th>
          <th className="is-end">{t("checkins:dashboard.hoursColumn")}</th>
          <th className="is-end">{t("checkins:dashboard.status")}</th>
        </tr>
      </thead>
      <tbody data-arrows="vertical">
        {rows.map((row) => (
          <tr
            key={row.id}
            tabIndex={0}
            data-testid="checkins-shift-row"
            onClick={() => onOpen(row)}
            onKeyDown={(event) => {
              if (event.key === "Enter" || event.key === " ") {
                event.preventDefault();
                onOpen(row);
              }
            }}
          >
            <td>
              <span className="shift-table__person">
                <PersonAvatar name={row.memberName} size={30} />
                <span>
                  <span className="shift-table__name">{row.memberName}</span>
                  {row.jobTitle && <span className="shift-table__job">{row.jobTitle}</span>}
                </span>
              </span>
            </td>
            <td>{row.teamName ?? "—"}</td>
            <td className={classNames("is-end", row.status === "late" && "checkin-tone-amber")}>{formatTimeOfDay(row.checkInAt)}</td>
            <td className={classNames("is-end", row.status === "missing_checkout" && "checkin-tone-oxblood")}>
              {row.checkOutAt === null ? "—" : formatTimeOfDay(row.checkOutAt)}
            </td>
            <td className="is-end">{formatClock(row.workedMinutes)}</td>
            <td className="is-end">
              <StatusBadge status={row.status} />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function Dashboard({ company }: { company: Company }) {
  const [period, setPeriod] = useState<DashboardPeriod>("today");
  const [status, setStatus] = useState<string | null>(null);
  const [teamId, setTeamId] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [amending, setAmending] = useState<CheckinEntry | null>(null);
  const { recap, reload: reloadRecap } = useRecap(company.id, period);
  const shifts = useShiftRows(company.id, status, teamId);
  const teams = useTeams(company.id);
  const reloadAll = () => {
    void reloadRecap();
    void shifts.reload();
  };
  useCompanyNotices(reloadAll);
  const shown = matchingRows(shifts.rows, search);

  return (
    <div className="checkins-dashboard" data-testid="checkins-dashboard">
      <div className="checkins-dashboard__top">
        <SegmentedTabs<DashboardPeriod>
          variant="container"
          ariaLabel={t("checkins:dashboard.periods")}
          value={period}
          onChange={setPeriod}
          options={[
            { value: "today", label: t("checkins:dashboard.today") },
            { value: "week", label: t("checkins:dashboard.week") },
            { value: "payPeriod", label: t("checkins:dashboard.payPeriod") },
          ]}
        />
        <ExportMenu company={company} period={period} teamId={teamId} />
      </div>
      <RecapCards recap={recap} />
      <div className="checkins-filters">
        <div className="checkins-filters__pills" role="group" aria-label={t("checkins:dashboard.filters")} data-arrows="horizontal">
          {PILLS.map((pill) => (
            <FilterPill key={pill.key} tone={pill.tone} active={status === pill.status} onClick={() => setStatus(pill.status)}>
              {t(`checkins:managerdashboard.${pill.key}`)}
              {recap && ` ${pill.count(recap)}`}
            </FilterPill>
          ))}
        </div>
        <span className="checkins-filters__spacer" />
        {teams.length > 0 && (
          <select
            className="input select-native"
            aria-label={t("checkins:dashboard.teamFilter")}
            value={teamId ?? ""}
            onChange={(event) => setTeamId(event.target.value || null)}
          >
            <option value="">{t("checkins:dashboard.allTeams")}</option>
            {teams.map((team) => (
              <option key={team.id} value={team.id}>
                {team.name}
              </option>
            ))}
          </select>
        )}
        <input
          className="input checkins-filters__search"
          type="search"
          placeholder={t("checkins:dashboard.search")}
          aria-label={t("checkins:dashboard.search")}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      </div>
      <ShiftTable rows={shown} loading={shifts.loading} onOpen={setAmending} />
      <div className="checkins-dashboard__foot">
        <span>
          {t("checkins:dashboard.showing", { count: shown.length })}
          {recap && t("checkins:dashboard.ofPeople", { count: recap.totalMembers })}
        </span>
        {shifts.cursor && (
          <button type="button" className="button button--ghost" disabled={shifts.loading} onClick={() => void shifts.loadMore()}>
            {t("checkins:dashboard.loadMore")}
          </button>
        )}
      </div>
      {amending && <AmendDialog companyId={company.id} entry={amending} onClose={() => setAmending(null)} onSaved={reloadAll} />}
    </div>
  );
}
