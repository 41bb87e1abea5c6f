// A synced collection mirrored in a local cache, for the short lists every row
// paints from at once (task categories, calendar zones). The cache is what views
// read; each load reconciles it with the native list.
import { useEffect, useState } from "react";
import { createChangeChannel, type ChangeChannelSpec } from "../bridge/changeChannel";
import { logFailure } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { createCell, guardedJson } from "./cell";
import type { CollectionRecord } from "./collectionStore";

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

/**
 * Merges the cache with the native list. The native list decides which records
 * exist: a cached one it lacks was deleted elsewhere unless its save is still on
 * the way. A local copy as new as the listed one is shown; only a strictly newer
 * one is saved again, so a stale copy never overwrites a newer delete.
 */
export function reconcileCached<T extends CollectionRecord>(
  local: readonly T[],
  remote: readonly T[],
  pendingIds: ReadonlySet<string>,
  order: (a: T, b: T) => number,
) {
  const remoteById = new Map(remote.map((record) => [record.id, record]));
  const merged = new Map(remote.map((record) => [record.id, record]));
  const toSave: T[] = [];
  for (const record of local) {
    const listed = remoteById.get(record.id);
    if (!listed) {
      if (pendingIds.has(record.id)) merged.set(record.id, record);
      continue;
    }
    if (record.updatedAt >= listed.updatedAt) merged.set(record.id, record);
    if (record.updatedAt > listed.updatedAt) toSave.push(record);
  }
  return { merged: [...merged.values()].sort(order), toSave };
}

export function createCachedCollection<T extends CollectionRecord>(def: CachedCollectionDefinition<T>) {
  const cache = createCell<unknown[]>({
    key: def.cacheKey,
    defaultValue: [],
    parse: guardedJson(Array.isArray),
    serialize: JSON.stringify,
  });
  const channel = createChangeChannel<{ items: T[] }>(def.channel);
  /** Records whose save has not yet reached the native store: the only ones a list may lack and still be kept. */
  const pendingSaves = new Map<string, number>();

  const normalizeAll = (list: unknown): T[] =>
    (Array.isArray(list) ? list : []).map((item) => def.normalize(item)).filter((item): item is T => item !== null);
  const read = (): T[] => normalizeAll(cache.read());

  function writeAndAnnounce(list: T[]): void {
    cache.write(list);
    channel.emit({ items: list });
  }

  function saveOne(record: T): Promise<unknown> {
    pendingSaves.set(record.id, (pendingSaves.get(record.id) ?? 0) + 1);
    return def.save(record).finally(() => {
      const left = (pendingSaves.get(record.id) ?? 1) - 1;
      if (left > 0) pendingSaves.set(record.id, left);
      else pendingSaves.delete(record.id);
    });
  }

  /** Writes the whole list and saves each of its records. */
  function saveAll(list: readonly T[]): void {
    const normalized = normalizeAll(list);
    writeAndAnnounce(normalized);
    for (const record of normalized) logFailure(saveOne(record), `save ${def.label}`);
  }

  function update(id: string, patch: Partial<T>): void {
    saveAll(read().map((record) => (record.id === id ? { ...record, ...patch, id, updatedAt: Date.now() } : record)));
  }

  function remove(id: string): void {
    writeAndAnnounce(read().filter((record) => record.id !== id));
    logFailure(def.remove(id), `delete ${def.label}`);
  }

  async function load(): Promise<T[]> {
    const remote = normalizeAll(await def.list());
    const { merged, toSave } = reconcileCached(read(), remote, new Set(pendingSaves.keys()), def.order);
    writeAndAnnounce(merged);
    await Promise.allSettled(toSave.map(saveOne));
    return merged;
  }

  /** Follows the cache in this window: other views' edits at once, the native list on mount and on each notice. */
  function useList(): T[] {
    const [list, setList] = useState(read);
    useEffect(() => {
      let live = true;
      const reload = () =>
        load().then(
          (loaded) => live && setList(loaded),
          (error) => {
            console.warn(`[zintra] load ${def.label}s failed:`, error);
            if (live) setList(read());
          },
        );
      void reload();
      const stops = [
        channel.subscribe((payload) => setList(normalizeAll(payload.items))),
        onWorkspaceChanged(def.collection, () => void reload()),
      ];
      return () => {
        live = false;
        stops.forEach((stop) => stop());
      };
    }, []);
    return list;
  }

  return { read, normalizeAll, saveAll, update, remove, load, useList, subscribe: channel.subscribe };
}
