// The projects of this window and the four collections that hang off them
// (memberships, links, dates and shared expenses), each a shared collection store.
import { CHANNELS, type ChangeChannelSpec } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import type { JsonRecord } from "../bridge/commandTable";
import { collectionChannel, createCollectionStore, type CollectionRecord } from "../storage/collectionStore";
import {
  makeFolder,
  makeFolderDate,
  makeFolderExpense,
  makeFolderItem,
  makeFolderLink,
  normalizeFolder,
  normalizeFolderDate,
  normalizeFolderExpense,
  normalizeFolderItem,
  normalizeFolderItems,
  normalizeFolderLink,
  type Folder,
  type FolderDate,
  type FolderExpense,
  type FolderItem,
  type FolderLink,
} from "./folderRecords";

interface Collection<T extends CollectionRecord> {
  collection: string;
  label: string;
  channel: ChangeChannelSpec;
  list: () => Promise<JsonRecord[]>;
  save: (record: JsonRecord) => Promise<unknown>;
  remove: (id: string) => Promise<unknown>;
  make: (partial: Partial<T>) => T;
  normalize: (value: unknown) => T;
  /** Cleans a listed collection; by default each record is cleaned. */
  normalizeList?: (values: unknown) => T[];
}

function collectionOf<T extends CollectionRecord>(spec: Collection<T>) {
  const channel = collectionChannel<T>(spec.channel, spec.normalize);
  const normalizeList = spec.normalizeList ?? ((values: unknown) => (Array.isArray(values) ? values.map(spec.normalize) : []));
  const list = async () => normalizeList(await spec.list());
  const hook = createCollectionStore<T>({
    collection: spec.collection,
    label: spec.label,
    list,
    save: (record) => spec.save({ ...spec.normalize(record) } as JsonRecord),
    remove: spec.remove,
    make: spec.make,
    normalize: spec.normalize,
    ...channel,
  });
  return { hook, channel, list };
}

export const folders = collectionOf<Folder>({
  collection: "folders",
  label: "folder",
  channel: CHANNELS.folders,
  list: () => invoke("folders_list"),
  save: (folder) => invoke("folder_save", { folder }),
  remove: (id) => invoke("folder_delete", { id }),
  make: makeFolder,
  normalize: normalizeFolder,
});

export const folderItems = collectionOf<FolderItem>({
  collection: "folderItems",
  label: "folder item",
  channel: CHANNELS.folderItems,
  list: () => invoke("folder_items_list"),
  save: (item) => invoke("folder_item_save", { item }),
  remove: (id) => invoke("folder_item_delete", { id }),
  make: makeFolderItem,
  normalize: normalizeFolderItem,
  normalizeList: normalizeFolderItems,
});

export const folderLinks = collectionOf<FolderLink>({
  collection: "folderLinks",
  label: "folder link",
  channel: CHANNELS.folderLinks,
  list: () => invoke("folder_links_list"),
  save: (link) => invoke("folder_link_save", { link }),
  remove: (id) => invoke("folder_link_delete", { id }),
  make: makeFolderLink,
  normalize: normalizeFolderLink,
});

export const folderDates = collectionOf<FolderDate>({
  collection: "folderDates",
  label: "folder date",
  channel: CHANNELS.folderDates,
  list: () => invoke("folder_dates_list"),
  save: (date) => invoke("folder_date_save", { date }),
  remove: (id) => invoke("folder_date_delete", { id }),
  make: makeFolderDate,
  normalize: normalizeFolderDate,
});

export const folderExpenses = collectionOf<FolderExpense>({
  collection: "folderExpenses",
  label: "folder expense",
  channel: CHANNELS.folderExpenses,
  list: () => invoke("folder_expenses_list"),
  save: (expense) => invoke("folder_expense_save", { expense }),
  remove: (id) => invoke("folder_expense_delete", { id }),
  make: makeFolderExpense,
  normalize: normalizeFolderExpense,
});

export function useFolders() {
  const view = folders.hook();
  return { ...view, folders: view.items };
}

export function useFolderItems() {
  const view = folderItems.hook();
  return { ...view, folderItems: view.items };
}

export function useFolderLinks() {
  const view = folderLinks.hook();
  return { ...view, folderLinks: view.items };
}

export function useFolderDates() {
  const view = folderDates.hook();
  return { ...view, folderDates: view.items };
}

export function useFolderExpenses() {
  const view = folderExpenses.hook();
  return { ...view, folderExpenses: view.items };
}

/** Lists the memberships and announces them to every view of this window. */
export async function refreshFolderItems(source = "folder-items-refresh"): Promise<FolderItem[]> {
  const items = await folderItems.list();
  folderItems.channel.emitChanged({ items, source });
  return items;
}
