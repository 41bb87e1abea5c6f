// How projects are filtered by sharing, and the role the user has in one.
import { i18n, t } from "../appearance/i18n";
import { isSharedByMe, isSharedWithMe } from "../sharing/shareRecords";
import type { Folder } from "../folders/folderRecords";

export type FolderFilter = "all" | "shared" | "private";

export const isShared = (folder: Folder) => isSharedWithMe(folder) || isSharedByMe(folder);

export function filterFolders(folders: readonly Folder[], filter: FolderFilter, query: string): Folder[] {
  const locale = i18n.language || undefined;
  const needle = query.trim().toLocaleLowerCase(locale);
  return folders.filter((folder) => {
    if (filter === "shared" && !isShared(folder)) return false;
    if (filter === "private" && isShared(folder)) return false;
    if (needle === "") return true;
    return `${folder.name} ${folder.description ?? ""}`.toLocaleLowerCase(locale).includes(needle);
  });
}

export const isViewer = (folder: Folder | undefined) => folder?.share?.role === "viewer";

export function roleLabel(folder: Folder): string | null {
  if (folder.share) return t(folder.share.role === "viewer" ? "projects:role.viewer" : "projects:role.editor");
  if (isSharedByMe(folder)) return t("projects:role.owner");
  return null;
}
