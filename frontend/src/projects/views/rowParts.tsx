// Small pieces every project row uses: who filed it, the remove action and the
// line of a member that is gone.
import { t } from "../../appearance/i18n";
import { avatarLetter, avatarTint, personName } from "../../sharing/shareRecords";
import { classNames } from "../../widgets/classNames";
import type { FolderItem } from "../../folders/folderRecords";

export const filerName = (item: FolderItem, youLabel: string) => (item.share ? personName(item.share.owner) : youLabel);

export function Avatar({ label, seed, pending }: { label: string; seed: string; pending?: boolean }) {
  return (
    <span
      className={classNames("project-avatar", `project-avatar--${avatarTint(seed)}`, pending && "is-pending")}
      title={label}
      aria-label={label}
    >
      {avatarLetter(label)}
    </span>
  );
}

export function Filer({ item, youLabel }: { item: FolderItem; youLabel: string }) {
  const name = filerName(item, youLabel);
  return <Avatar label={name} seed={item.share?.owner.id ?? "you"} />;
}

export function RemoveButton({ label, onRemove }: { label: string; onRemove: () => void }) {
  return (
    <button
      type="button"
      className="icon-button icon-button--sm project-row__remove"
      aria-label={label}
      title={label}
      onClick={(event) => {
        event.stopPropagation();
        onRemove();
      }}
    >
      ×
    </button>
  );
}

export function NotAvailable({ removeLabel, onRemove }: { removeLabel: string; onRemove?: () => void }) {
  return (
    <div className="project-row is-gone" title={t("projects:detail.goneHint")}>
      <span className="project-row__main">
        <span className="project-row__title">{t("projects:detail.notAvailable")}</span>
      </span>
      {onRemove && <RemoveButton label={removeLabel} onRemove={onRemove} />}
    </div>
  );
}

export function Badge({ text, tone = "neutral" }: { text: string; tone?: string }) {
  return <span className={classNames("kind-badge", `kind-badge--${tone}`)}>{text}</span>;
}
