// Settings ▸ Organization: companies created and run from here, with their people and teams.
import { useCallback, useEffect, useRef, useState } from "react";
import { t, tOr } from "../../appearance/i18n";
import { listMembers, listTeams } from "../../companies/commands";
import { CompanySelect, PrimaryButton, SecondaryButton } from "../../companies/CheckinsUi";
import { isManagerRole, type Company, type Invite, type Member, type Team } from "../../companies/records";
import { useCompanies, useCompanyNotices, useCompanySelection, useMountedRef } from "../../companies/useCompanies";
import { SegmentedTabs } from "../../widgets/SegmentedTabs";
import { CreateCompanyDialog } from "./CreateCompanyDialog";
import { EmployeesTab } from "./EmployeesTab";
import { GeneralTab } from "./GeneralTab";
import { TeamsTab } from "./TeamsTab";
import "./organization.css";

type Tab = "general" | "employees" | "teams";

/** Members and teams of the company, for its managers only; a failed list reads as empty. */
function usePeople(company: Company | null) {
  const [people, setPeople] = useState<{ members: Member[]; teams: Team[] }>({ members: [], teams: [] });
  const mounted = useMountedRef();
  const latest = useRef(0);
  const companyId = company?.id ?? null;
  const manager = company !== null && isManagerRole(company.role);
  const reload = useCallback(async () => {
    const request = ++latest.current;
    if (!companyId || !manager) return setPeople({ members: [], teams: [] });
    const quiet = <T,>(promise: Promise<T[]>, label: string) =>
      promise.catch((failure) => {
        console.warn(`[zintra] ${label} failed:`, failure);
        return [] as T[];
      });
    const [members, teams] = await Promise.all([
      quiet(listMembers(companyId), "company members"),
      quiet(listTeams(companyId), "company teams"),
    ]);
    if (mounted.current && request === latest.current) setPeople({ members, teams });
  }, [companyId, manager, mounted]);
  useEffect(() => {
    void reload();
  }, [reload]);
  useCompanyNotices(() => void reload());
  return { ...people, reload: () => void reload() };
}

function InviteRows({ invites, onRespond }: { invites: Invite[]; onRespond: (memberId: string, action: "accept" | "decline") => void }) {
  return (
    <ul className="org-list org-invites" data-testid="org-invites">
      {invites.map((invite) => (
        <li key={invite.memberId} className="org-invite">
          <span className="org-invite__text">
            <strong>{invite.companyName}</strong>
            {t("companies:org.invitedYou")} {tOr(`companies:role.${invite.role}`, invite.role)}
          </span>
          <SecondaryButton onClick={() => onRespond(invite.memberId, "decline")}>{t("companies:org.decline")}</SecondaryButton>
          <PrimaryButton tone="sage" onClick={() => onRespond(invite.memberId, "accept")}>
            {t("companies:org.accept")}
          </PrimaryButton>
        </li>
      ))}
    </ul>
  );
}

export function OrganizationSection() {
  const { companies, invites, loaded, refresh, create, respondInvite } = useCompanies();
  const { selected, select } = useCompanySelection(companies);
  const [tab, setTab] = useState<Tab>("general");
  const [creating, setCreating] = useState(false);
  const people = usePeople(selected);
  const manager = selected !== null && isManagerRole(selected.role);
  const shownTab: Tab = manager ? tab : "general";

  if (!loaded) return <p className="org-quiet">{t("companies:org.loading")}</p>;

  const respond = (memberId: string, action: "accept" | "decline") => {
    respondInvite(memberId, action).catch((failure) => console.warn("[zintra] company invite respond failed:", failure));
  };
  const created = (company: Company | null) => {
    if (company) select(company.id);
    setTab("general");
    setCreating(false);
  };
  const tabs = [
    { value: "general" as const, label: t("companies:org.general") },
    ...(manager
      ? [
          { value: "employees" as const, label: t("companies:org.employees") },
          { value: "teams" as const, label: t("companies:org.teams") },
        ]
      : []),
  ];

  return (
    <div className="org-section" data-testid="settings-organization">
      {invites.length > 0 && <InviteRows invites={invites} onRespond={respond} />}
      {!selected ? (
        <section className="org-card org-setup">
          <h3 className="org-card__title">{t("companies:org.setUpTitle")}</h3>
          <p className="org-quiet">{t("companies:org.setUpBody")}</p>
          <PrimaryButton data-testid="org-create" onClick={() => setCreating(true)}>
            {t("companies:org.createCompany")}
          </PrimaryButton>
        </section>
      ) : (
        <>
          <div className="org-company-row">
            {companies.length > 1 ? (
              <CompanySelect companies={companies} value={selected.id} onChange={select} label={t("companies:org.company")} />
            ) : (
              <span className="org-company-row__name">{selected.name}</span>
            )}
            <SecondaryButton data-testid="org-new-company" onClick={() => setCreating(true)}>
              {t("companies:org.newCompany")}
            </SecondaryButton>
          </div>
          <SegmentedTabs<Tab> variant="underline" ariaLabel={t("companies:org.tabs")} value={shownTab} onChange={setTab} options={tabs} />
          {shownTab === "general" && (
            <GeneralTab
              key={selected.id}
              company={selected}
              onSaved={() => void refresh()}
              onDeleted={() => {
                select(null);
                void refresh();
              }}
            />
          )}
          {shownTab === "employees" && (
            <EmployeesTab company={selected} members={people.members} teams={people.teams} reload={people.reload} />
          )}
          {shownTab === "teams" && <TeamsTab company={selected} teams={people.teams} reload={people.reload} />}
        </>
      )}
      {creating && <CreateCompanyDialog create={create} onCreated={created} onClose={() => setCreating(false)} />}
    </div>
  );
}
