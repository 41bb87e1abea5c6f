// The check-ins side app: one-tap shifts for everyone, a live board for managers.
import { useState } from "react";
import { t, tOr } from "../../appearance/i18n";
import { CompanySelect, PrimaryButton, SecondaryButton } from "../../companies/CheckinsUi";
import { isManagerRole, type Company, type Invite } from "../../companies/records";
import { useCompanies, useCompanySelection } from "../../companies/useCompanies";
import { openSettings } from "../../frame/overlays";
import { SegmentedTabs } from "../../widgets/SegmentedTabs";
import { Dashboard } from "./Dashboard";
import { EmployeeView } from "./EmployeeView";
import { ShiftCard } from "./ShiftCard";
import "./checkins.css";

type ManagerTab = "dashboard" | "shift";

function InviteBanner({ invites, onRespond }: { invites: Invite[]; onRespond: (memberId: string, action: "accept" | "decline") => void }) {
  return (
    <div className="invite-banner" data-testid="checkins-invites">
      {invites.map((invite) => (
        <div key={invite.memberId} className="invite-banner__row">
          <div className="invite-banner__text">
            <div>
              <strong>{invite.companyName}</strong>
              {t("checkins:invite.invitedYou")}
            </div>
            <div className="invite-banner__role">{t("checkins:invite.as", { role: tOr(`checkins:role.${invite.role}`, invite.role) })}</div>
          </div>
          <SecondaryButton onClick={() => onRespond(invite.memberId, "decline")}>{t("checkins:invite.decline")}</SecondaryButton>
          <PrimaryButton tone="sage" onClick={() => onRespond(invite.memberId, "accept")}>
            {t("checkins:invite.accept")}
          </PrimaryButton>
        </div>
      ))}
    </div>
  );
}

function Welcome({ invites, onRespond }: { invites: Invite[]; onRespond: (memberId: string, action: "accept" | "decline") => void }) {
  return (
    <div className="checkins-welcome">
      {invites.length > 0 && (
        <>
          <h2 className="checkins-heading">{t("checkins:welcome.pendingInvites")}</h2>
          <InviteBanner invites={invites} onRespond={onRespond} />
        </>
      )}
      <section className="checkins-welcome__card">
        <h2 className="checkins-welcome__title">
          {t("checkins:welcome.headingStart")}
          <em>{t("checkins:welcome.headingItalic")}</em>
          {t("checkins:welcome.headingEnd")}
        </h2>
        <p>{t("checkins:welcome.body")}</p>
        <PrimaryButton onClick={() => openSettings("organization")}>{t("checkins:welcome.setUp")}</PrimaryButton>
      </section>
    </div>
  );
}

function ManagerView({ company }: { company: Company }) {
  const [tab, setTab] = useState<ManagerTab>("dashboard");
  return (
    <>
      <SegmentedTabs<ManagerTab>
        variant="underline"
        ariaLabel={t("checkins:page.views")}
        value={tab}
        onChange={setTab}
        options={[
          { value: "dashboard", label: t("checkins:page.dashboard") },
          { value: "shift", label: t("checkins:page.myShift") },
        ]}
      />
      {tab === "dashboard" ? (
        <Dashboard company={company} />
      ) : (
        <div className="checkins-centred">
          <ShiftCard company={company} />
        </div>
      )}
    </>
  );
}

export default function CheckinsPage() {
  const { companies, invites, loaded, respondInvite } = useCompanies();
  const { selected, select } = useCompanySelection(companies);
  const manager = selected !== null && isManagerRole(selected.role);
  const respond = (memberId: string, action: "accept" | "decline") => {
    respondInvite(memberId, action).catch((failure) => console.warn("[zintra] company invite respond failed:", failure));
  };

  let body;
  if (!loaded) body = <p className="checkins-empty">{t("checkins:page.loading")}</p>;
  else if (!selected) body = <Welcome invites={invites} onRespond={respond} />;
  else
    body = (
      <>
        {invites.length > 0 && <InviteBanner invites={invites} onRespond={respond} />}
        {manager ? <ManagerView key={selected.id} company={selected} /> : <EmployeeView key={selected.id} company={selected} />}
      </>
    );

  return (
    <div className="page checkins-page" data-testid="page-checkins">
      <header className="page-masthead">
        <div>
          <div className="eyebrow">{t("checkins:page.eyebrow")}</div>
          <h1 className="page-masthead__title">
            {t("checkins:page.titleStart")}
            <em>{t("checkins:page.titleItalic")}</em>
            {t("checkins:page.titleEnd")}
          </h1>
        </div>
        <span className="page-masthead__spacer" />
        {companies.length > 1 && selected && (
          <CompanySelect companies={companies} value={selected.id} onChange={select} label={t("checkins:page.company")} />
        )}
        {manager && <SecondaryButton onClick={() => openSettings("organization")}>{t("checkins:page.manage")}</SecondaryButton>}
      </header>
      {body}
    </div>
  );
}
