// The projects and their memberships of this window, each a shared collection store.
import { CHANNELS } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { collectionChannel, createCollectionStore } from "../storage/collectionStore";
import {
  makeFolder,
  makeFolderItem,
  normalizeFolder,
  normalizeFolderItem,
  normalizeFolderItems,
  type Folder,
  type FolderItem,
} from "./folderRecords";

const useFolderCollection = createCollectionStore<Folder>({
  collection: "folders",
  label: "folder",
  list: async () => ((await invoke("folders_list")) ?? []).map(normalizeFolder),
  save: (folder) => invoke("folder_save", { folder: { ...normalizeFolder(folder) } }),
  remove: (id) => invoke("folder_delete", { id }),
  make: makeFolder,
  normalize: normalizeFolder,
  ...collectionChannel<Folder>(CHANNELS.folders, normalizeFolder),
});

const useFolderItemCollection = createCollectionStore<FolderItem>({
  collection: "folderItems",
  label: "folder item",
  list: async () => normalizeFolderItems(await invoke("folder_items_list")),
  save: (item) => invoke("folder_item_save", { item: { ...normalizeFolderItem(item) } }),
  remove: (id) => invoke("folder_item_delete", { id }),
  make: makeFolderItem,
  normalize: normalizeFolderItem,
  ...collectionChannel<FolderItem>(CHANNELS.folderItems, normalizeFolderItem),
});

export function useFolders() {
  const view = useFolderCollection();
  return { ...view, folders: view.items };
}

export function useFolderItems() {
  const view = useFolderItemCollection();
  return { ...view, folderItems: view.items };
}
