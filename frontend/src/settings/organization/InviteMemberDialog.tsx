// Inviting someone into the company by address, with a role and a team.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { inviteMember } from "../../companies/commands";
import { Field } from "../../companies/CheckinsUi";
import { ModalForm } from "./ModalForm";
import { isPermissionError } from "../../companies/format";
import type { Team } from "../../companies/records";
import { NativeSelect } from "./PolicySelects";

const blankToUndefined = (text: string) => text.trim() || undefined;

export function InviteMemberDialog({
  companyId,
  teams,
  onInvited,
  onClose,
}: {
  companyId: string;
  teams: Team[];
  onInvited: () => void;
  onClose: () => void;
}) {
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<"member" | "manager">("member");
  const [teamId, setTeamId] = useState("");
  const [displayName, setDisplayName] = useState("");
  const [jobTitle, setJobTitle] = useState("");
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const send = async () => {
    if (!email.trim()) return setError(t("companies:inviteDialog.emailRequired"));
    setSending(true);
    setError(null);
    try {
      await inviteMember(companyId, {
        email: email.trim(),
        role,
        displayName: blankToUndefined(displayName),
        jobTitle: blankToUndefined(jobTitle),
        teamId: teamId || undefined,
      });
      onInvited();
      onClose();
    } catch (failure) {
      console.warn("[zintra] invite member failed:", failure);
      setError(isPermissionError(failure) ? t("companies:inviteDialog.onlyManagers") : t("companies:inviteDialog.failed"));
      setSending(false);
    }
  };

  return (
    <ModalForm
      eyebrow={t("companies:inviteDialog.eyebrow")}
      title={t("companies:inviteDialog.title")}
      cancelLabel={t("companies:inviteDialog.cancel")}
      submitLabel={t("companies:inviteDialog.send")}
      submitTestId="org-invite-send"
      busy={sending}
      error={error}
      onSubmit={() => void send()}
      onClose={onClose}
    >
      <Field label={t("companies:inviteDialog.email")} hint={t("companies:inviteDialog.emailHint")}>
        <input
          className="input"
          type="email"
          autoFocus
          data-testid="org-invite-email"
          placeholder={t("companies:inviteDialog.emailPlaceholder")}
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
      </Field>
      <div className="org-form__pair">
        <Field label={t("companies:inviteDialog.role")}>
          <NativeSelect
            value={role}
            onChange={setRole}
            options={[
              { value: "member", label: t("companies:role.member") },
              { value: "manager", label: t("companies:role.manager") },
            ]}
          />
        </Field>
        <Field label={t("companies:inviteDialog.team")}>
          <NativeSelect
            testId="org-invite-team"
            value={teamId}
            onChange={setTeamId}
            options={[
              { value: "", label: t("companies:employees.noTeam") },
              ...teams.map((team) => ({ value: team.id, label: team.name })),
            ]}
          />
        </Field>
      </div>
      <div className="org-form__pair">
        <Field label={t("companies:inviteDialog.name")}>
          <input
            className="input"
            data-testid="org-invite-name"
            placeholder={t("companies:inviteDialog.optional")}
            value={displayName}
            onChange={(event) => setDisplayName(event.target.value)}
          />
        </Field>
        <Field label={t("companies:inviteDialog.jobTitle")}>
          <input
            className="input"
            data-testid="org-invite-job"
            placeholder={t("companies:inviteDialog.optional")}
            value={jobTitle}
            onChange={(event) => setJobTitle(event.target.value)}
          />
        </Field>
      </div>
    </ModalForm>
  );
}
