// The file access page: the folders the assistant may tidy, granted and revoked here,
// and what ran in them, each run open to inspection and undo.
import { useCallback, useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { logFailure, orFallback } from "../../bridge/commands";
import { friendlyErrorText } from "../../appearance/errorTexts";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { Header } from "../../widgets/Header";
import { LoadingState } from "../../widgets/LoadingState";
import { grantFolder, listGrantedFolders, revokeFolder, type GrantedFolder } from "../grantedFolders";
import { buildHistory, listShellHistory, undoRun, type HistoryEntry } from "../runHistory";
import { RunRow } from "./RunRow";
import "./files.css";

interface FileAccess {
  folders: GrantedFolder[];
  history: HistoryEntry[];
}

function useFileAccess() {
  const [state, setState] = useState<FileAccess | null>(null);
  const reload = useCallback(
    () =>
      Promise.all([
        orFallback(listGrantedFolders(), "list granted folders", []),
        orFallback(listShellHistory(), "list shell history", []),
      ]).then(([folders, events]) => setState({ folders, history: buildHistory(events) })),
    [],
  );
  useEffect(() => {
    void reload();
  }, [reload]);
  return { state, reload };
}

/** The band's text when some items of an undone run could not be put back. */
export const undoFailureText = (reasons: string[]) => t("files:history.undoFailed", { count: reasons.length, reasons: reasons.join("; ") });

function GrantButton({ onGrant }: { onGrant(): void }) {
  return (
    <button type="button" className="button button--primary" aria-label={t("files:page.grantLabel")} onClick={onGrant}>
      {t("files:page.grant")}
    </button>
  );
}

function FolderRow({ folder, onRevoke }: { folder: GrantedFolder; onRevoke(): void }) {
  return (
    <li className="granted-folder" data-testid="granted-folder">
      <div className="granted-folder__text">
        <div>
          <span className="granted-folder__alias">{folder.alias}</span>{" "}
          <span className="granted-folder__note">{t("files:page.aliasNote")}</span>
        </div>
        <div className="granted-folder__path" title={folder.path}>
          {folder.path}
        </div>
      </div>
      <button
        type="button"
        className="icon-button granted-folder__revoke"
        aria-label={t("files:page.revokeLabel", { alias: folder.alias })}
        onClick={onRevoke}
      >
        ×
      </button>
    </li>
  );
}

function GrantedFolders({
  folders,
  onGrant,
  onRevoke,
}: {
  folders: GrantedFolder[];
  onGrant(): void;
  onRevoke(folder: GrantedFolder): void;
}) {
  return (
    <section className="files-page__section">
      <h2 className="files-page__heading">{t("files:page.granted")}</h2>
      {folders.length === 0 ? (
        <div className="files-page__empty">
          <p className="files-page__empty-title">{t("files:page.emptyTitle")}</p>
          <p>{t("files:page.emptyBody")}</p>
          <GrantButton onGrant={onGrant} />
        </div>
      ) : (
        <ul className="granted-folders">
          {folders.map((folder) => (
            <FolderRow key={folder.alias} folder={folder} onRevoke={() => onRevoke(folder)} />
          ))}
        </ul>
      )}
    </section>
  );
}

function RecentActivity({
  history,
  undoing,
  onUndo,
}: {
  history: HistoryEntry[];
  undoing: ReadonlySet<string>;
  onUndo(runId: string): void;
}) {
  return (
    <section className="files-page__section">
      <h2 className="files-page__heading">{t("files:history.title")}</h2>
      {history.length === 0 ? (
        <p className="files-page__quiet">{t("files:history.empty")}</p>
      ) : (
        <ul className="shell-runs">
          {history.map((entry) => (
            <RunRow key={entry.run.id} entry={entry} undoing={undoing.has(entry.run.id)} onUndo={() => onUndo(entry.run.id)} />
          ))}
        </ul>
      )}
    </section>
  );
}

export default function FilesPage() {
  const { state, reload } = useFileAccess();
  const [error, setError] = useState<string | null>(null);
  const [revoking, setRevoking] = useState<GrantedFolder | null>(null);
  const [undoing, setUndoing] = useState<ReadonlySet<string>>(new Set());

  const grant = () => {
    setError(null);
    grantFolder()
      .then((granted) => (granted ? reload() : undefined))
      .catch((failure) => setError(friendlyErrorText(failure)));
  };

  const revoke = (folder: GrantedFolder) => {
    setRevoking(null);
    logFailure(revokeFolder(folder.alias).then(reload), "revoke granted folder");
  };

  const markUndoing = (runId: string, on: boolean) =>
    setUndoing((current) => {
      const next = new Set(current);
      if (on) next.add(runId);
      else next.delete(runId);
      return next;
    });

  const undo = (runId: string) => {
    markUndoing(runId, true);
    setError(null);
    undoRun(runId)
      .then((failures) => {
        if (failures.length > 0) setError(undoFailureText(failures.map((failure) => failure.reason)));
        return reload();
      })
      .catch((failure) => setError(friendlyErrorText(failure)))
      .finally(() => markUndoing(runId, false));
  };

  return (
    <div className="page files-page" data-testid="page-files">
      <Header title={t("files:page.title")} actions={<GrantButton onGrant={grant} />} />
      {error && (
        <div className="files-page__error" role="alert">
          {error}
        </div>
      )}
      {state === null ? (
        <LoadingState label={t("files:page.loading")} />
      ) : (
        <>
          <GrantedFolders folders={state.folders} onGrant={grant} onRevoke={setRevoking} />
          <RecentActivity history={state.history} undoing={undoing} onUndo={undo} />
        </>
      )}
      <ConfirmDialog
        open={revoking !== null}
        title={t("files:page.revokeTitle")}
        message={t("files:page.revokeMessage", { path: revoking?.path ?? "" })}
        confirmLabel={t("files:page.revokeConfirm")}
        onConfirm={() => revoking && revoke(revoking)}
        onCancel={() => setRevoking(null)}
      />
    </div>
  );
}
