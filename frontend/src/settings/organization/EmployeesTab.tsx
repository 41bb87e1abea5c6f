// The company's people: roles, teams, suspension and removal, and inviting more.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { updateMember, type MemberChange } from "../../companies/commands";
import { PersonAvatar, PrimaryButton, SecondaryButton } from "../../companies/CheckinsUi";
import { isPermissionError } from "../../companies/format";
import type { Company, Member, Team } from "../../companies/records";
import { classNames } from "../../widgets/classNames";
import { InviteMemberDialog } from "./InviteMemberDialog";
import { NativeSelect } from "./PolicySelects";

const STATUS_TONES: Record<string, string> = { invited: "amber", active: "sage", removed: "rose" };

function StatusChip({ status }: { status: string }) {
  return (
    <span className={classNames("org-chip", `org-chip--${STATUS_TONES[status] ?? "neutral"}`)}>
      {t(`companies:memberStatus.${status}`, { defaultValue: status })}
    </span>
  );
}

/** The roles a viewer may hand out; the row's own role stays listed so a locked row still reads right. */
function roleOptions(viewerIsOwner: boolean, current: string) {
  const roles = viewerIsOwner ? ["owner", "manager", "member"] : ["manager", "member"];
  if (!roles.includes(current)) roles.unshift(current);
  return roles.map((role) => ({ value: role, label: t(`companies:role.${role}`, { defaultValue: role }) }));
}

function MemberRow({
  member,
  teams,
  viewerIsOwner,
  onChange,
}: {
  member: Member;
  teams: Team[];
  viewerIsOwner: boolean;
  onChange: (change: MemberChange) => void;
}) {
  const locked = member.role === "owner" && !viewerIsOwner;
  const name = member.displayName ?? member.email;
  return (
    <li className="org-member" data-testid="org-member">
      <PersonAvatar name={name} size={30} />
      <div className="org-member__text">
        <div className="org-member__name">
          {name} <StatusChip status={member.status} />
        </div>
        <div className="org-quiet">
          {member.jobTitle && `${member.jobTitle} · `}
          {member.email}
        </div>
      </div>
      <fieldset className="org-member__controls" disabled={locked}>
        <NativeSelect
          label={t("companies:employees.role", { name })}
          value={member.role}
          onChange={(role) => role !== member.role && onChange({ role })}
          options={roleOptions(viewerIsOwner, member.role)}
        />
        <NativeSelect
          label={t("companies:employees.team", { name })}
          value={member.teamId ?? ""}
          onChange={(teamId) => onChange(teamId ? { teamId } : { clearTeam: true })}
          options={[{ value: "", label: t("companies:employees.noTeam") }, ...teams.map((team) => ({ value: team.id, label: team.name }))]}
        />
        {!locked && member.status === "active" && (
          <SecondaryButton onClick={() => onChange({ status: "suspended" })}>{t("companies:employees.suspend")}</SecondaryButton>
        )}
        {!locked && member.status === "suspended" && (
          <SecondaryButton onClick={() => onChange({ status: "active" })}>{t("companies:employees.reactivate")}</SecondaryButton>
        )}
        {!locked && member.status !== "removed" && (
          <button type="button" className="button button--danger-ghost" onClick={() => onChange({ status: "removed" })}>
            {t("companies:employees.remove")}
          </button>
        )}
      </fieldset>
    </li>
  );
}

export function EmployeesTab({
  company,
  members,
  teams,
  reload,
}: {
  company: Company;
  members: Member[];
  teams: Team[];
  reload: () => void;
}) {
  const [inviting, setInviting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const viewerIsOwner = company.role === "owner";

  const change = async (member: Member, patch: MemberChange) => {
    setError(null);
    try {
      await updateMember(company.id, member.id, patch);
      reload();
    } catch (failure) {
      console.warn("[zintra] member update failed:", failure);
      setError(isPermissionError(failure) ? t("companies:employees.noPermission") : t("companies:employees.rejected"));
    }
  };

  return (
    <div className="org-tab" data-testid="org-employees">
      <div className="org-tab__head">
        <span className="org-tab__count">{t("companies:employees.people", { count: members.length })}</span>
        <PrimaryButton data-testid="org-invite" onClick={() => setInviting(true)}>
          {t("companies:employees.invite")}
        </PrimaryButton>
      </div>
      {error && (
        <p className="org-message is-error" role="alert">
          {error}
        </p>
      )}
      {members.length === 0 ? (
        <p className="org-quiet">{t("companies:employees.empty")}</p>
      ) : (
        <ul className="org-list">
          {members.map((member) => (
            <MemberRow
              key={member.id}
              member={member}
              teams={teams}
              viewerIsOwner={viewerIsOwner}
              onChange={(patch) => void change(member, patch)}
            />
          ))}
        </ul>
      )}
      {inviting && <InviteMemberDialog companyId={company.id} teams={teams} onInvited={reload} onClose={() => setInviting(false)} />}
    </div>
  );
}
