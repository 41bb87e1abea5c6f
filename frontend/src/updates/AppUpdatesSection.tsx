// Settings ▸ Account ▸ App updates: the running version, the update state and the release notes.
import { useEffect, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke } from "../bridge/commands";
import { useModuleStore } from "../storage/moduleStore";
import { PanelTitle, Row } from "../widgets/SettingsRows";
import { loadChangelog, readCachedChangelog, shownVersions, type Changelog } from "./changelog";
import { ChangelogVersion } from "./ChangelogVersion";
import { checkForUpdate, installUpdate, updateState, type UpdateState } from "./updateStore";
import "./updates.css";

function statusText(state: UpdateState): string {
  switch (state.phase) {
    case "checking":
      return t("updates:checking");
    case "available":
      return t("updates:versionAvailable", { version: state.version });
    case "downloading":
      return t("updates:downloading", { version: state.version });
    case "installing":
      return t("updates:installing", { version: state.version });
    case "error":
      return state.message;
    default:
      return t("updates:upToDate");
  }
}

export function AppUpdatesSection() {
  const state = useModuleStore(updateState);
  const [version, setVersion] = useState<string | null>(null);
  const [changelog, setChangelog] = useState<Changelog | null>(readCachedChangelog);
  const [offline, setOffline] = useState(false);

  useEffect(() => {
    let live = true;
    invoke("plugin:app|version").then(
      (text) => live && setVersion(text),
      (error) => console.warn("[zintra] read app version failed:", error),
    );
    void loadChangelog().then((result) => {
      if (!live) return;
      setChangelog(result.changelog);
      setOffline(result.offline);
    });
    return () => {
      live = false;
    };
  }, []);

  const busy = state.phase === "checking" || state.phase === "downloading" || state.phase === "installing";
  const versions = shownVersions(changelog);
  return (
    <section className="settings-panel-block" data-testid="settings-app-updates">
      <PanelTitle>{t("updates:appUpdates")}</PanelTitle>
      <Row label={t("updates:version")}>
        <span data-testid="app-version">{version ?? "—"}</span>
      </Row>
      <Row label={t("updates:status")} hint={t("updates:statusHint")}>
        <span className={state.phase === "error" ? "settings-message is-error" : undefined} data-testid="update-status">
          {statusText(state)}
        </span>
      </Row>
      <div className="settings-actions">
        {state.phase === "available" && (
          <button type="button" className="button button--primary" onClick={() => void installUpdate()}>
            {t("updates:restartToUpdate")}
          </button>
        )}
        <button
          type="button"
          className="button button--ghost"
          disabled={busy}
          data-testid="update-check"
          onClick={() => void checkForUpdate({ silent: false })}
        >
          {t("updates:checkForUpdates")}
        </button>
      </div>
      <h4 className="changelog-heading">{t("updates:whatsNewHeading")}</h4>
      {changelog === null && offline && <p className="settings-row__hint">{t("updates:needsConnection")}</p>}
      <div className="changelog-list" data-testid="changelog-list">
        {versions.map((entry) => (
          <ChangelogVersion key={entry.version} version={entry} />
        ))}
      </div>
    </section>
  );
}
