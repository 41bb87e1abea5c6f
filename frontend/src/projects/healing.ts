// Deletes memberships whose project or member is gone, and the dates, links
// and expenses no membership holds any more. A list command serves the local
// state when the pull fails, so an empty list proves nothing: a section whose
// source list is empty is skipped, and a record is deleted only when two
// successive runs both found it orphaned.
import { invoke, logFailure } from "../bridge/commands";
import type { JsonRecord } from "../bridge/commandTable";
import { financeEntryIds } from "./financeEntries";
import { normalizeFolderItems, type FolderItem, type ItemSection } from "../folders/folderRecords";
import { folders as foldersCollection, refreshFolderItems } from "../folders/folderStore";
import { currentTasks } from "../tasks/taskStore";

export const ORPHAN_AGE_MS = 7 * 24 * 60 * 60 * 1000;
export const HEALING_INTERVAL_MS = 30 * 60 * 1000;

type IdSource = () => Promise<Iterable<string>>;

const idsOf = (records: JsonRecord[]) => records.map((record) => record.id).filter((id): id is string => typeof id === "string");
const listed =
  (load: () => Promise<JsonRecord[]>): IdSource =>
  async () =>
    idsOf(await load());

/** Where the healing reads what exists; a section without a source is never healed. */
export interface HealingSources {
  folders: IdSource;
  items: () => Promise<FolderItem[]>;
  members: Partial<Record<ItemSection, IdSource>>;
  ownedRecords: Record<"expense" | "date" | "link", () => Promise<JsonRecord[]>>;
}

const ownedLoaders = {
  expense: () => invoke("folder_expenses_list"),
  date: () => invoke("folder_dates_list"),
  link: () => invoke("folder_links_list"),
};

export const nativeHealingSources: HealingSources = {
  folders: listed(() => invoke("folders_list")),
  items: async () => normalizeFolderItems(await invoke("folder_items_list")),
  members: {
    // The tasks as the window already holds them (its store's list, or a listing under
    // way): a list of many tasks costs the page a copy of each.
    task: async () => (await currentTasks()).map((task) => task.id),
    note: listed(() => invoke("notes_list")),
    financeEntry: financeEntryIds,
    deck: listed(() => invoke("flashcard_decks_list")),
    file: listed(() => invoke("attachment_list")),
    expense: listed(ownedLoaders.expense),
    date: listed(ownedLoaders.date),
    link: listed(ownedLoaders.link),
  },
  ownedRecords: ownedLoaders,
};

const isPrivate = (record: { share?: unknown }) => record.share === undefined || record.share === null;
const updatedAtOf = (record: { updatedAt?: unknown }) => (typeof record.updatedAt === "number" ? record.updatedAt : 0);

/** A set of ids, or null when the source failed or answered nothing. */
async function knownIds(source: IdSource | undefined): Promise<Set<string> | null> {
  if (!source) return null;
  try {
    const ids = new Set(await source());
    return ids.size > 0 ? ids : null;
  } catch (error) {
    console.warn("[zintra] healing source unavailable:", error);
    return null;
  }
}

export class MembershipHealer {
  private suspects = new Set<string>();

  constructor(private readonly sources: HealingSources = nativeHealingSources) {}

  /** One run: the number of records it deleted. */
  async run(now = Date.now()): Promise<number> {
    const old = (record: { updatedAt?: unknown }) => now - updatedAtOf(record) > ORPHAN_AGE_MS;
    const sections = Object.keys(this.sources.members) as ItemSection[];
    const [folderIds, items, ...memberSets] = await Promise.all([
      knownIds(this.sources.folders),
      this.sources.items(),
      ...sections.map((section) => knownIds(this.sources.members[section])),
    ]);
    const members = new Map(sections.map((section, index) => [section, memberSets[index]]));
    const lost = (item: FolderItem) => {
      if (folderIds && !folderIds.has(item.folderId)) return true;
      const known = members.get(item.section);
      return known ? !known.has(item.itemId) : false;
    };
    const orphanItems = items.filter((item) => isPrivate(item) && old(item) && lost(item));
    const orphanIds = new Set(orphanItems.map((item) => item.id));
    const remaining = items.filter((item) => !orphanIds.has(item.id));
    const held = new Set(remaining.map((item) => `${item.section}:${item.itemId}`));
    const orphanRecords: { id: string; remove: () => Promise<unknown> }[] = [];
    for (const section of ["expense", "date", "link"] as const) {
      const records = await this.sources.ownedRecords[section]();
      for (const record of records) {
        const id = typeof record.id === "string" ? record.id : "";
        if (id === "" || !isPrivate(record) || !old(record) || held.has(`${section}:${id}`)) continue;
        orphanRecords.push({ id: `${section}:${id}`, remove: () => deleteOwned(section, id) });
      }
    }
    const candidates = [
      ...orphanItems.map((item) => ({ id: `item:${item.id}`, remove: () => invoke("folder_item_delete", { id: item.id }) })),
      ...orphanRecords,
    ];
    return this.deleteConfirmed(candidates, orphanItems.length > 0);
  }

  private async deleteConfirmed(candidates: { id: string; remove: () => Promise<unknown> }[], anyItems: boolean): Promise<number> {
    const confirmed = candidates.filter((candidate) => this.suspects.has(candidate.id));
    this.suspects = new Set(candidates.map((candidate) => candidate.id));
    let deleted = 0;
    let itemsDeleted = false;
    for (const candidate of confirmed) {
      await candidate.remove();
      this.suspects.delete(candidate.id);
      deleted += 1;
      if (candidate.id.startsWith("item:")) itemsDeleted = true;
    }
    if (anyItems && itemsDeleted) await refreshFolderItems("folder-membership-healing");
    return deleted;
  }
}

function deleteOwned(section: "expense" | "date" | "link", id: string): Promise<unknown> {
  if (section === "expense") return invoke("folder_expense_delete", { id });
  if (section === "date") return invoke("folder_date_delete", { id });
  return invoke("folder_link_delete", { id });
}

/** Heals now, every 30 minutes, and whenever the projects are edited; the returned function stops it. */
export function startMembershipHealing(healer = new MembershipHealer()): () => void {
  let running = false;
  // A run already going covers the announcements that arrive meanwhile.
  const heal = () => {
    if (running) return;
    running = true;
    const run = healer.run().finally(() => {
      running = false;
    });
    logFailure(run, "heal orphaned folder memberships");
  };
  heal();
  const timer = setInterval(heal, HEALING_INTERVAL_MS);
  // Edits of the projects, here or in another window; a plain re-listing is no reason to heal again.
  const stop = foldersCollection.channel.onChanged((announcement) => {
    if (announcement.change) heal();
  });
  return () => {
    clearInterval(timer);
    stop();
  };
}
