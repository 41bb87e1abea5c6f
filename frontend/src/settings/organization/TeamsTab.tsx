// The company's teams: added, renamed in place and deleted.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { createTeam, deleteTeam, renameTeam } from "../../companies/commands";
import { PrimaryButton } from "../../companies/CheckinsUi";
import type { Company, Team } from "../../companies/records";

/** The name a rename would send, or null when it is blank or unchanged. */
export function renamedTo(team: Team, draft: string): string | null {
  const name = draft.trim();
  return name && name !== team.name ? name : null;
}

function TeamRow({ companyId, team, reload }: { companyId: string; team: Team; reload: () => void }) {
  const [draft, setDraft] = useState(team.name);
  const [busy, setBusy] = useState(false);
  useEffect(() => setDraft(team.name), [team.name]);

  const run = async (action: () => Promise<unknown>, label: string) => {
    setBusy(true);
    try {
      await action();
      reload();
    } catch (failure) {
      console.warn(`[zintra] ${label} failed:`, failure);
      setDraft(team.name);
    }
    setBusy(false);
  };

  const commit = () => {
    const name = renamedTo(team, draft);
    if (name === null) return setDraft(team.name);
    void run(() => renameTeam(companyId, team.id, name), "rename team");
  };

  return (
    <li className="org-team" data-testid="org-team">
      <input
        className="input org-team__name"
        aria-label={t("companies:teams.name", { name: team.name })}
        disabled={busy}
        value={draft}
        onChange={(event) => setDraft(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === "Enter") event.currentTarget.blur();
        }}
      />
      <span className="org-quiet">{t("companies:teams.members", { count: team.memberCount })}</span>
      <button
        type="button"
        className="button button--danger-ghost"
        disabled={busy}
        onClick={() => void run(() => deleteTeam(companyId, team.id), "delete team")}
      >
        {t("companies:teams.delete")}
      </button>
    </li>
  );
}

export function TeamsTab({ company, teams, reload }: { company: Company; teams: Team[]; reload: () => void }) {
  const [name, setName] = useState("");
  const [adding, setAdding] = useState(false);
  const [failed, setFailed] = useState(false);

  const add = async () => {
    const trimmed = name.trim();
    if (!trimmed || adding) return;
    setAdding(true);
    setFailed(false);
    try {
      await createTeam(company.id, trimmed);
      setName("");
      reload();
    } catch (failure) {
      console.warn("[zintra] create team failed:", failure);
      setFailed(true);
    }
    setAdding(false);
  };

  return (
    <div className="org-tab" data-testid="org-teams">
      <form
        className="org-tab__head"
        onSubmit={(event) => {
          event.preventDefault();
          void add();
        }}
      >
        <input
          className="input"
          data-testid="org-team-new"
          placeholder={t("companies:teams.newTeam")}
          aria-label={t("companies:teams.newTeam")}
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
        <PrimaryButton type="submit" disabled={adding}>
          {t("companies:teams.add")}
        </PrimaryButton>
      </form>
      {failed && (
        <p className="org-message is-error" role="alert">
          {t("companies:teams.addFailed")}
        </p>
      )}
      {teams.length === 0 ? (
        <p className="org-quiet">{t("companies:teams.empty")}</p>
      ) : (
        <ul className="org-list">
          {teams.map((team) => (
            <TeamRow key={team.id} companyId={company.id} team={team} reload={reload} />
          ))}
        </ul>
      )}
    </div>
  );
}
