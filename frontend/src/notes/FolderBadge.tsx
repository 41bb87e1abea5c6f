// The project a thing is filed in, as a small pill that opens the project.
import type { KeyboardEvent, MouseEvent } from "react";
import { t } from "../appearance/i18n";
import { requestPage } from "../frame/navigation";
import type { ItemSection } from "../folders/folderRecords";
import { useFolderItems, useFolders } from "../folders/folderStore";
import { membershipOf } from "../folders/memberships";
import { classNames } from "../widgets/classNames";
import { FolderIcon } from "../widgets/icons";

export function FolderBadge({ section, itemId, className }: { section: ItemSection; itemId: string; className?: string }) {
  const { folders } = useFolders();
  const { folderItems } = useFolderItems();
  const membership = membershipOf(folderItems, section, itemId);
  const folder = membership ? folders.find((candidate) => candidate.id === membership.folderId) : undefined;
  if (!folder) return null;
  const name = folder.name || t("folders:move.untitledProject");
  const open = (event: MouseEvent | KeyboardEvent) => {
    event.stopPropagation();
    event.preventDefault();
    requestPage({ page: "folders", folderId: folder.id });
  };
  return (
    <span
      role="button"
      tabIndex={0}
      className={classNames("folder-badge", className)}
      aria-label={t("notes:folderbadge.label", { name })}
      title={t("notes:folderbadge.label", { name })}
      onClick={open}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") open(event);
      }}
    >
      {folder.icon ? <span aria-hidden="true">{folder.icon}</span> : <FolderIcon size={12} />}
      <span className="folder-badge__name">{name}</span>
    </span>
  );
}
