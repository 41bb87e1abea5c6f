// The offer of a newer version, at the bottom right of the main window.
import { lazy, Suspense, useEffect, useState } from "react";
import { t } from "../appearance/i18n";
import { createModuleStore, useModuleStore } from "../storage/moduleStore";
import { classNames } from "../widgets/classNames";
import { findVersion, loadChangelog, readCachedChangelog, type ChangelogVersion as Version } from "./changelog";
import { ChangelogVersion } from "./ChangelogVersion";
import { downloadPercent, installUpdate, updateState, type UpdateState } from "./updateStore";
import "./updates.css";

const ReleaseNotes = lazy(() => import("./ReleaseNotes"));

/** The version the user dismissed; it lasts until another version is offered or the window reloads. */
const dismissed = createModuleStore<string | null>(null);

const shownVersion = (state: UpdateState): string | null =>
  state.phase === "available" || state.phase === "downloading" || state.phase === "installing"
    ? state.version
    : state.phase === "error"
      ? (state.version ?? null)
      : null;

function useChangelogEntry(version: string, wanted: boolean): Version | null {
  const [entry, setEntry] = useState<Version | null>(() => findVersion(readCachedChangelog(), version));
  useEffect(() => {
    if (!wanted || entry) return;
    let live = true;
    void loadChangelog().then(({ changelog }) => live && setEntry(findVersion(changelog, version)));
    return () => {
      live = false;
    };
  }, [version, wanted, entry]);
  return entry;
}

function WhatsNew({ version, notes }: { version: string; notes: string }) {
  const [open, setOpen] = useState(false);
  const entry = useChangelogEntry(version, open);
  return (
    <>
      <button type="button" className="link-button" aria-expanded={open} onClick={() => setOpen(!open)} data-testid="update-whats-new">
        {open ? t("updates:hideWhatsNew") : t("updates:whatsNew")}
      </button>
      {open && (
        <div className="update-banner__notes" data-testid="update-notes" tabIndex={0}>
          {entry ? (
            <ChangelogVersion version={entry} showHeading={false} />
          ) : (
            <Suspense fallback={null}>
              <ReleaseNotes markdown={notes} />
            </Suspense>
          )}
        </div>
      )}
    </>
  );
}

export function UpdateBanner() {
  const state = useModuleStore(updateState);
  const dismissedVersion = useModuleStore(dismissed);
  const version = shownVersion(state);
  if (version === null) return null;
  if ((state.phase === "available" || state.phase === "error") && dismissedVersion === version) return null;

  const title =
    state.phase === "available"
      ? t("updates:available", { version })
      : state.phase === "downloading"
        ? t("updates:downloading", { version })
        : state.phase === "installing"
          ? t("updates:installing", { version })
          : t("updates:failed");
  const run = (label: string) => installUpdate().catch((error) => console.warn(`[zintra] ${label} failed:`, error));

  return (
    <aside
      className={classNames("update-banner", state.phase === "error" && "is-error")}
      data-testid="update-banner"
      data-phase={state.phase}
      aria-live="polite"
    >
      <div className="update-banner__head">
        <div>
          <div className="eyebrow">{t("updates:eyebrow")}</div>
          <div className="update-banner__title" data-testid="update-banner-title">
            {title}
          </div>
        </div>
        {(state.phase === "available" || state.phase === "error") && (
          <button
            type="button"
            className="icon-button icon-button--sm"
            aria-label={t("updates:dismiss")}
            onClick={() => dismissed.set(version)}
          >
            ✕
          </button>
        )}
      </div>
      {state.phase === "available" && (
        <>
          {state.notes && <WhatsNew version={version} notes={state.notes} />}
          <button
            type="button"
            className="button button--primary button--block"
            data-testid="update-install"
            onClick={() => void run("install update")}
          >
            {t("updates:restartToUpdate")}
          </button>
        </>
      )}
      {state.phase === "downloading" && (
        <div
          className="progress progress--sm"
          role="progressbar"
          aria-valuenow={downloadPercent(state.downloaded, state.total)}
          aria-valuemin={0}
          aria-valuemax={100}
        >
          <div className="progress__fill" style={{ width: `${downloadPercent(state.downloaded, state.total)}%` }} />
        </div>
      )}
      {state.phase === "installing" && <p className="update-banner__text">{t("updates:willRestart")}</p>}
      {state.phase === "error" && (
        <>
          <p className="update-banner__error" role="alert" data-testid="update-error">
            {state.message}
          </p>
          <button type="button" className="button button--ghost" onClick={() => void run("retry install update")}>
            {t("updates:retry")}
          </button>
        </>
      )}
    </aside>
  );
}
