// The file access page: the folders the assistant may tidy, granted and revoked here.
import { useCallback, useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { errorText, logFailure } from "../../bridge/commands";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { Header } from "../../widgets/Header";
import { LoadingState } from "../../widgets/LoadingState";
import { grantFolder, listGrantedFolders, revokeFolder, type GrantedFolder } from "../grantedFolders";
import "./files.css";

function useGrantedFolders() {
  const [folders, setFolders] = useState<GrantedFolder[] | null>(null);
  const reload = useCallback(
    () =>
      listGrantedFolders()
        .catch((error) => {
          console.warn("[zintra] list granted folders failed:", error);
          return [];
        })
        .then(setFolders),
    [],
  );
  useEffect(() => {
    void reload();
  }, [reload]);
  return { folders, reload };
}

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

export default function FilesPage() {
  const { folders, reload } = useGrantedFolders();
  const [error, setError] = useState<string | null>(null);
  const [revoking, setRevoking] = useState<GrantedFolder | null>(null);

  const grant = () => {
    setError(null);
    grantFolder()
      .then((granted) => (granted ? reload() : undefined))
      .catch((failure) => setError(errorText(failure)));
  };

  const revoke = (folder: GrantedFolder) => {
    setRevoking(null);
    logFailure(revokeFolder(folder.alias).then(reload), "revoke granted folder");
  };

  return (
    <div className="page files-page" data-testid="page-files">
      <Header title={t("files:page.title")} actions={<GrantButton onGrant={grant} />} />
      {error && (
        <div className="files-page__error" role="alert">
          {error}
        </div>
      )}
      {folders === null ? (
        <LoadingState label={t("files:page.loading")} />
      ) : (
        <section className="files-page__section">
          <h2 className="files-page__heading">{t("files:page.granted")}</h2>
          {folders.length === 0 ? (
            <div className="files-page__empty">
              <p className="files-page__empty-title">{t("files:page.emptyTitle")}</p>
              <p>{t("files:page.emptyBody")}</p>
              <GrantButton onGrant={grant} />
            </div>
          ) : (
            <ul className="granted-folders">
              {folders.map((folder) => (
                <FolderRow key={folder.alias} folder={folder} onRevoke={() => setRevoking(folder)} />
              ))}
            </ul>
          )}
        </section>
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
