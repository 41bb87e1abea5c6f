// Which project a thing is in, as the user sees it, and what a move changes.
// A thing may have several memberships (filed twice, or filed by someone it is
// shared with); the user interface shows one.
import { isSharedWithMe, personName } from "../sharing/shareRecords";
import { ITEM_SECTIONS, makeFolderItem, type Folder, type FolderItem, type ItemSection } from "./folderRecords";

const isPrivate = (item: FolderItem) => item.share === undefined;

export const itemsOfFolder = (items: readonly FolderItem[], folderId: string) =>
  items.filter((item) => item.id !== "" && item.folderId === folderId);

/** How many memberships the folder has in each section, every section counted. */
export function sectionCounts(items: readonly FolderItem[], folderId: string): Record<ItemSection, number> {
  const counts = Object.fromEntries(ITEM_SECTIONS.map((section) => [section, 0])) as Record<ItemSection, number>;
  for (const item of itemsOfFolder(items, folderId)) counts[item.section] += 1;
  return counts;
}

/** The later created; on a tie the later changed; else the first. */
export function preferMembership(a: FolderItem, b: FolderItem): FolderItem {
  if (a.createdAt !== b.createdAt) return a.createdAt > b.createdAt ? a : b;
  return b.updatedAt > a.updatedAt ? b : a;
}

const membersOf = (items: readonly FolderItem[], section: ItemSection, itemId: string) =>
  items.filter((item) => item.id !== "" && item.section === section && item.itemId === itemId);

export function ownMembershipOf(items: readonly FolderItem[], section: ItemSection, itemId: string): FolderItem | undefined {
  return membersOf(items, section, itemId)
    .filter(isPrivate)
    .reduce<FolderItem | undefined>((best, item) => (best ? preferMembership(best, item) : item), undefined);
}

const indexes = new WeakMap<readonly FolderItem[], Map<string, FolderItem>>();

/** One membership per thing: the user's own before one filed by someone else, then the preferred. */
export function membershipIndex(items: readonly FolderItem[]): Map<string, FolderItem> {
  const cached = indexes.get(items);
  if (cached) return cached;
  const index = new Map<string, FolderItem>();
  for (const item of items) {
    if (item.id === "") continue;
    const key = `${item.section}:${item.itemId}`;
    const known = index.get(key);
    if (!known || (isPrivate(item) && !isPrivate(known))) index.set(key, item);
    else if (isPrivate(item) === isPrivate(known)) index.set(key, preferMembership(known, item));
  }
  indexes.set(items, index);
  return index;
}

export const membershipOf = (items: readonly FolderItem[], section: ItemSection, itemId: string) =>
  membershipIndex(items).get(`${section}:${itemId}`);

/** What filing the thing into the target (or into no project) takes; memberships filed by others stay. */
export function planMove(items: readonly FolderItem[], targetFolderId: string | null, section: ItemSection, itemId: string) {
  const members = membersOf(items, section, itemId);
  const kept = targetFolderId ? members.find((item) => item.folderId === targetFolderId) : undefined;
  const removeIds = members.filter((item) => isPrivate(item) && item !== kept).map((item) => item.id);
  const create = targetFolderId && !kept ? makeFolderItem({ folderId: targetFolderId, section, itemId }) : undefined;
  return { removeIds, create };
}

export interface FolderPerson {
  key: string;
  label: string;
  you?: true;
  pending?: true;
}

/** Who sees a project: me first, then its owner when it is shared with me, else the people I shared it with. */
export function folderPeople(folder: Folder, youLabel: string): FolderPerson[] {
  const people: FolderPerson[] = [{ key: "you", label: youLabel, you: true }];
  if (isSharedWithMe(folder)) {
    const owner = folder.share!.owner;
    people.push({ key: owner.id || "owner", label: personName(owner) });
    return people;
  }
  for (const participant of folder.sharedWith ?? []) {
    if (participant.status !== "accepted" && participant.status !== "pending") continue;
    people.push({
      key: participant.shareId || participant.userId,
      label: personName(participant),
      ...(participant.status === "pending" ? { pending: true as const } : {}),
    });
  }
  return people;
}
