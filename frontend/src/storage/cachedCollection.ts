// A synced collection mirrored in the web view's storage, for the short lists
// every row paints from at once (task categories, calendar zones): the one
// collection store, set to keep the local copy on equal stamps and to save
// again a local copy the list has not yet seen.
import { useSyncExternalStore, useEffect } from "react";
import { type ChangeChannelSpec } from "../bridge/changeChannel";
import { createCell, guardedJson } from "./cell";
import { collectionChannel, CollectionStore, mergeItems, newerThanListed, type CollectionRecord } from "./collectionStore";

export interface CachedCollectionDefinition<T extends CollectionRecord> {
  /** The collection's name in workspace-changed notices. */
  collection: string;
  label: string;
  cacheKey: string;
  channel: ChangeChannelSpec;
  /** The front-end form of a stored record; null drops it. */
  normalize(input: unknown): T | null;
  /** The order views show. */
  order(a: T, b: T): number;
  list(): Promise<unknown>;
  save(record: T): Promise<unknown>;
  remove(id: string): Promise<unknown>;
}

const KEEP_LOCAL = { tie: "keepLocal" } as const;

/**
 * Merges the cache with the native list, as each load does. The native list
 * decides which records exist: a cached one it lacks was deleted elsewhere
 * unless its save is still on the way. A local copy as new as the listed one is
 * shown; only a strictly newer one is saved again, so a stale copy never
 * overwrites a newer delete.
 */
export function reconcileCached<T extends CollectionRecord>(
  local: readonly T[],
  remote: readonly T[],
  pendingIds: ReadonlySet<string>,
  order: (a: T, b: T) => number,
) {
  const merged = mergeItems([...local], [...remote], pendingIds, KEEP_LOCAL).sort(order);
  return { merged, toSave: newerThanListed(local, remote) };
}

export function createCachedCollection<T extends CollectionRecord>(def: CachedCollectionDefinition<T>) {
  const normalizeAll = (list: unknown): T[] =>
    (Array.isArray(list) ? list : []).map((item) => def.normalize(item)).filter((item): item is T => item !== null);
  const cache = createCell<unknown[]>({
    key: def.cacheKey,
    defaultValue: [],
    parse: guardedJson(Array.isArray),
    serialize: JSON.stringify,
  });
  const store = new CollectionStore<T>({
    collection: def.collection,
    label: def.label,
    list: async () => normalizeAll(await def.list()),
    save: def.save,
    remove: def.remove,
    make: (partial) => def.normalize(partial)!,
    normalize: (record) => def.normalize(record) ?? record,
    ...collectionChannel<T>(def.channel, (record) => def.normalize(record) ?? record),
    ...KEEP_LOCAL,
    order: def.order,
    saveDelayMs: 0,
    resaveNewer: true,
    mirror: { read: () => normalizeAll(cache.read()), write: (items) => cache.write(items) },
  });

  /** Follows the collection in this window: other views' edits at once, the native list on mount and on each notice. */
  function useList(): T[] {
    const { items } = useSyncExternalStore(store.subscribe, store.getState, store.getState);
    useEffect(() => store.attach(), []);
    return items;
  }

  return {
    read: () => store.items(),
    normalizeAll,
    saveAll: (list: readonly T[]) => store.replaceAll(normalizeAll(list)),
    update: (id: string, patch: Partial<T>) => store.update(id, patch),
    remove: (id: string) => store.remove(id),
    load: () => store.load(),
    useList,
  };
}
