// Files one thing into a project, moves it to another or takes it out. A move
// can change who sees the thing, so such a move is asked about first.
import { useState, type FormEvent } from "react";
import { t } from "../appearance/i18n";
import { personName, shareLabel } from "../sharing/shareRecords";
import { classNames } from "../widgets/classNames";
import { Dialog } from "../widgets/Dialog";
import { FolderIcon } from "../widgets/icons";
import { isValidMembership, type Folder, type ItemSection } from "./folderRecords";
import { useFolderItems, useFolders } from "./folderStore";
import { folderPeople, membershipOf, ownMembershipOf, planMove } from "./memberships";
import "./folders.css";

export interface MoveCopy {
  title: string;
  body: string;
  confirmLabel: string;
}

/** "Ada", "Ada and Bo", "Ada, Bo and Cy". */
export function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names[0] ?? "";
  return `${names.slice(0, -1).join(", ")} ${t("folders:move.and")} ${names[names.length - 1]}`;
}

const othersSeeing = (folder: Folder | undefined) =>
  folder
    ? folderPeople(folder, "")
        .filter((person) => !person.you && !person.pending)
        .map((person) => person.label)
    : [];

const projectName = (folder: Folder) => folder.name || t("folders:move.untitledProject");

/** The question a move asks, or null when it changes nobody's view of the thing. */
export function moveCopy(label: string, target: Folder | undefined, source: Folder | undefined): MoveCopy | null {
  if ((!target && !source) || (target && source && target.id === source.id)) return null;
  const gaining = othersSeeing(target);
  const losing = othersSeeing(source);
  if (gaining.length === 0 && losing.length === 0) return null;
  const body = [
    gaining.length > 0 && t("folders:move.willSee", { names: joinNames(gaining) }),
    losing.length > 0 && t("folders:move.willNoLongerSee", { names: joinNames(losing) }),
    gaining.length > 0 && t("folders:move.privateStays"),
  ].filter(Boolean);
  const title = target
    ? t("folders:move.moveTitle", { label, project: projectName(target) })
    : t("folders:move.removeTitle", { label, project: source ? projectName(source) : t("folders:move.itsProject") });
  return { title, body: body.join(" "), confirmLabel: t(target ? "folders:move.move" : "folders:move.remove") };
}

interface Props {
  open: boolean;
  section: ItemSection;
  itemId: string;
  itemLabel: string;
  onClose: () => void;
}

export function MoveToFolderDialog({ open, ...rest }: Props) {
  return open ? <MoveDialog {...rest} /> : null;
}

function MoveDialog({ section, itemId, itemLabel, onClose }: Omit<Props, "open">) {
  const { folders, create: createFolder } = useFolders();
  const { folderItems, create: createItem, remove: removeItem } = useFolderItems();
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState("");
  const [pending, setPending] = useState<{ target: Folder | undefined; copy: MoveCopy } | null>(null);
  const label = itemLabel || t("folders:move.untitled");
  const current = membershipOf(folderItems, section, itemId);
  const own = ownMembershipOf(folderItems, section, itemId);
  const source = own ? folders.find((folder) => folder.id === own.folderId) : undefined;
  const canMove = !current || current.share === undefined;
  const sorted = [...folders].sort((a, b) => projectName(a).localeCompare(projectName(b)));

  const applyMove = (target: Folder | undefined) => {
    const plan = planMove(folderItems, target?.id ?? null, section, itemId);
    for (const id of plan.removeIds) removeItem(id);
    if (plan.create) createItem(plan.create);
    onClose();
  };
  const choose = (target: Folder | undefined) => {
    if (target && !isValidMembership(target.id, section, itemId)) return;
    const copy = moveCopy(label, target, source);
    if (copy) setPending({ target, copy });
    else applyMove(target);
  };
  const createAndChoose = (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "") return;
    choose(createFolder({ name: name.trim() }));
  };

  if (pending) {
    return (
      <Dialog label={t("folders:move.label")} onClose={onClose} className="confirm-dialog move-dialog">
        <div className="eyebrow">{t("folders:move.eyebrow")}</div>
        <h2 className="confirm-dialog__title">{pending.copy.title}</h2>
        <p className="confirm-dialog__message">{pending.copy.body}</p>
        <div className="confirm-dialog__actions" data-arrows="horizontal">
          <button type="button" className="button button--ghost" onClick={() => setPending(null)}>
            {t("folders:move.cancel")}
          </button>
          <button
            type="button"
            className="button button--primary"
            autoFocus
            onClick={() => applyMove(pending.target)}
            data-testid="move-confirm"
          >
            {pending.copy.confirmLabel}
          </button>
        </div>
      </Dialog>
    );
  }

  const row = (
    key: string,
    icon: string | null,
    text: string,
    line: string | null,
    isCurrent: boolean,
    enabled: boolean,
    target?: Folder,
  ) => (
    <button
      key={key}
      type="button"
      role="option"
      aria-selected={isCurrent}
      aria-label={isCurrent ? `${text} · ${t("folders:move.currentProject")}` : undefined}
      className={classNames("move-dialog__row", isCurrent && "is-current")}
      disabled={!enabled}
      onClick={() => choose(target)}
      data-testid="move-target"
    >
      <span className="move-dialog__icon" aria-hidden="true">
        {icon ?? <FolderIcon size={15} />}
      </span>
      <span className="move-dialog__text">
        <span className="move-dialog__name">{text}</span>
        {line && <span className="move-dialog__line">{line}</span>}
      </span>
      {isCurrent && <span className="move-dialog__check">✓</span>}
    </button>
  );

  return (
    <Dialog label={t("folders:move.label")} onClose={onClose} className="move-dialog" style={{ width: 420 }}>
      <div className="move-dialog__body" data-testid="move-dialog">
        <div data-region>
          <div className="eyebrow">{t("folders:move.eyebrow")}</div>
          <h2 className="move-dialog__title dialog-title">{label}</h2>
        </div>
        {!canMove && current?.share && (
          <p className="move-dialog__note">{t("folders:move.filedBy", { name: personName(current.share.owner) })}</p>
        )}
        <div className="move-dialog__list" role="listbox" aria-label={t("folders:move.label")} data-region data-arrows="vertical">
          {row("none", "—", t("folders:move.noProject"), null, !current, canMove)}
          {sorted.map((folder) =>
            row(
              folder.id,
              folder.icon ?? null,
              projectName(folder),
              shareLabel(folder),
              current?.folderId === folder.id,
              canMove && (current?.folderId === folder.id || isValidMembership(folder.id, section, itemId)),
              folder,
            ),
          )}
        </div>
        <div className="move-dialog__footer" data-region data-arrows="horizontal">
          {naming ? (
            <form className="move-dialog__new" onSubmit={createAndChoose}>
              <input
                className="input"
                value={name}
                placeholder={t("folders:move.projectName")}
                aria-label={t("folders:move.projectName")}
                autoFocus
                onChange={(event) => setName(event.target.value)}
                data-testid="move-new-name"
              />
              <button type="submit" className="button button--primary" disabled={name.trim() === ""} data-testid="move-here">
                {t("folders:move.moveHere")}
              </button>
            </form>
          ) : (
            <button
              type="button"
              className="panel-text-button"
              disabled={!canMove}
              onClick={() => setNaming(true)}
              data-testid="move-new-folder"
            >
              + {t("folders:move.newFolder")}
            </button>
          )}
          <button type="button" className="button button--ghost" onClick={onClose}>
            {t("folders:move.cancel")}
          </button>
        </div>
      </div>
    </Dialog>
  );
}
