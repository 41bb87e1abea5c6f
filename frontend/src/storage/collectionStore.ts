// One store per synced collection, shared by every view that shows it:
// optimistic local changes, debounced saves, and lists merged by updatedAt.
import { useCallback, useEffect, useSyncExternalStore } from "react";
import { createChangeChannel, type ChangeChannelSpec } from "../bridge/changeChannel";
import { logFailure } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { SaveQueue, type IdLookup } from "./saveQueue";

export interface CollectionRecord {
  id: string;
  createdAt: number;
  updatedAt: number;
}

/** Records written or deleted by one store. */
export interface CollectionChange<T> {
  upserted: T[];
  removedIds: string[];
}

/**
 * What a store tells about its collection. The whole list (`items`) only goes
 * to the views of its own window; other windows get the `change` alone, so an
 * edit costs them one record, not the collection.
 */
export interface CollectionAnnouncement<T> {
  source: string;
  items?: T[];
  change?: CollectionChange<T>;
}

/**
 * Which of two copies of one record a merge keeps. A strictly newer stamp
 * always wins; equal stamps go to `breakTie` when it has a preference, else to
 * the `tie` side.
 */
export interface MergeRules<T> {
  tie: "keepLocal" | "keepListed";
  /** Above 0 keeps the local copy, below 0 the listed one, 0 leaves it to `tie`. */
  breakTie?(local: T, listed: T): number;
}

const KEEP_LISTED: MergeRules<CollectionRecord> = { tie: "keepListed" };

export function localWins<T extends CollectionRecord>(local: T, listed: T, rules: MergeRules<T> = KEEP_LISTED): boolean {
  if (local.updatedAt !== listed.updatedAt) return local.updatedAt > listed.updatedAt;
  const preference = rules.breakTie?.(local, listed) ?? 0;
  return preference !== 0 ? preference > 0 : rules.tie === "keepLocal";
}

/** A change's stamp past the record's own, which another device's clock may have set ahead. */
export const stampPast = (record: CollectionRecord): number => Math.max(Date.now(), record.updatedAt + 1);

export interface CollectionStoreDefinition<T extends CollectionRecord> extends Partial<MergeRules<T>> {
  collection: string;
  label: string;
  list(): Promise<T[]>;
  save(record: T): Promise<unknown>;
  remove(id: string): Promise<unknown>;
  make(partial: Partial<T>): T;
  normalize(record: T): T;
  emitChanged(announcement: CollectionAnnouncement<T>): void;
  onChanged(handler: (announcement: CollectionAnnouncement<T>) => void): () => void;
  /** The order views show; without it, listed order with new records first. */
  order?(a: T, b: T): number;
  /** An edit's new stamp; by default the time now. */
  stamp?(record: T): number;
  /** How long an edit waits for the next before it is saved; 0 saves each at once. */
  saveDelayMs?: number;
  /** A copy in the web view's storage that views paint from before the first list, and edits start from. */
  mirror?: { read(): T[]; write(items: T[]): void };
  /** After a list, a local copy strictly newer than the listed one is saved again. */
  resaveNewer?: boolean;
  /** `list` answers records already normalized, which a load then takes as they are. */
  listsNormalized?: boolean;
  /** While true, a workspace notice does not reload the list (a reply being written into it). */
  holdRefresh?(): boolean;
}

export interface CollectionState<T> {
  items: T[];
  loaded: boolean;
}

export interface CollectionView<T> extends CollectionState<T> {
  create(partial: Partial<T>): T;
  update(id: string, change: Partial<T> | ((record: T) => T)): void;
  remove(id: string): void;
  flushSave(record: T): Promise<void>;
}

const REFRESH_DEBOUNCE_MS = 250;
const STALE_AFTER_MS = 10_000;

/** The listed records, each kept as the local copy where that copy wins, and the pending local records the list lacks. */
export function mergeItems<T extends CollectionRecord>(
  current: T[],
  listed: T[],
  pendingIds: ReadonlySet<string>,
  rules: MergeRules<T> = KEEP_LISTED,
): T[] {
  // A store's first load: nothing local to keep (the list of many records is spared two indexes of it).
  if (current.length === 0) return listed.slice();
  // Most lists hold the records the store already shows, in the same order: each pairs with
  // the local copy at its own place, and neither list is indexed.
  if (inSameOrder(current, listed)) return listed.map((item, index) => (localWins(current[index], item, rules) ? current[index] : item));
  const currentById = new Map(current.map((item) => [item.id, item]));
  const merged = listed.map((item) => {
    const local = currentById.get(item.id);
    return local && localWins(local, item, rules) ? local : item;
  });
  if (pendingIds.size === 0) return merged;
  const listedIds = new Set(listed.map((item) => item.id));
  for (const item of current) {
    if (!listedIds.has(item.id) && pendingIds.has(item.id)) merged.push(item);
  }
  return merged;
}

function inSameOrder(current: readonly CollectionRecord[], listed: readonly CollectionRecord[]): boolean {
  if (current.length !== listed.length) return false;
  for (let index = 0; index < current.length; index += 1) if (current[index].id !== listed[index].id) return false;
  return true;
}

/** Local copies whose stamp is strictly newer than the listed one: the list has not yet seen their save. */
export function newerThanListed<T extends CollectionRecord>(current: readonly T[], listed: readonly T[]): T[] {
  if (current.length === 0) return [];
  const listedById = new Map(listed.map((item) => [item.id, item]));
  return current.filter((item) => {
    const stored = listedById.get(item.id);
    return stored !== undefined && item.updatedAt > stored.updatedAt;
  });
}

/**
 * A collection's change channel: in this window the whole announcement, to
 * other windows only its change, with each record cleaned on arrival. Lists
 * never leave the window they were read in (already clean, passed as they are).
 */
export function collectionChannel<T>(spec: ChangeChannelSpec, normalize: (record: T) => T) {
  const channel = createChangeChannel<CollectionAnnouncement<T>>(spec);
  const readChange = (value: unknown): CollectionChange<T> | undefined => {
    const change = value as Partial<CollectionChange<T>> | undefined;
    if (!change || !Array.isArray(change.upserted) || !Array.isArray(change.removedIds)) return undefined;
    return { upserted: change.upserted.map(normalize), removedIds: change.removedIds.filter((id) => typeof id === "string") };
  };
  return {
    emitChanged(announcement: CollectionAnnouncement<T>) {
      const { source, change } = announcement;
      channel.emit(announcement, change ? { source, change } : null);
    },
    onChanged(handler: (announcement: CollectionAnnouncement<T>) => void) {
      return channel.subscribe((payload) => {
        const items = Array.isArray(payload.items) ? payload.items : undefined;
        // A notice with neither (a record written outside the store) asks for a fresh list.
        handler({ source: String(payload.source), items, change: readChange(payload.change) });
      });
    },
  };
}

/** Another window's change over the current items: a local copy that wins over the incoming one stays. */
export function applyChange<T extends CollectionRecord>(
  current: T[],
  change: CollectionChange<T>,
  rules: MergeRules<T> = KEEP_LISTED,
): T[] {
  const removed = new Set(change.removedIds);
  const incoming = new Map(change.upserted.map((record) => [record.id, record]));
  const kept: T[] = [];
  for (const item of current) {
    if (removed.has(item.id)) continue;
    const next = incoming.get(item.id);
    kept.push(next && !localWins(item, next, rules) ? next : item);
    incoming.delete(item.id);
  }
  return [...[...incoming.values()].filter((record) => !removed.has(record.id)), ...kept];
}

/**
 * The ids of the records, indexed when first asked: most lists are merged with no save
 * waiting, and then nothing asks (a list of many records spares its first paint the index).
 */
function idsOf(records: readonly CollectionRecord[]): IdLookup {
  let ids: Set<string> | null = null;
  return { has: (id) => (ids ??= new Set(records.map((record) => record.id))).has(id) };
}

/**
 * Every id a list has held. The latest list's ids join the set when it is next asked or
 * when the next list comes, so a first list of many records is not indexed before it is shown,
 * and no more than one list waits.
 */
class SeenIds implements IdLookup {
  private readonly ids = new Set<string>();
  private waiting: readonly CollectionRecord[] = [];

  add(records: readonly CollectionRecord[]): void {
    this.gather();
    this.waiting = records;
  }

  has(id: string): boolean {
    this.gather();
    return this.ids.has(id);
  }

  private gather(): void {
    for (const record of this.waiting) this.ids.add(record.id);
    this.waiting = [];
  }
}

export class CollectionStore<T extends CollectionRecord> {
  readonly sourceId: string;
  private state: CollectionState<T>;
  private readonly listeners = new Set<() => void>();
  private readonly seenIds = new SeenIds();
  private readonly saves: SaveQueue<T>;
  private readonly rules: MergeRules<T>;
  private loading: Promise<T[]> | null = null;
  private loadAgain: Promise<T[]> | null = null;
  private refreshTimer: ReturnType<typeof setTimeout> | null = null;
  private lastListAt = 0;
  private subscribers = 0;
  private stopLive: (() => void) | null = null;

  constructor(private readonly def: CollectionStoreDefinition<T>) {
    this.sourceId = `${def.label}s-store-${Math.random().toString(36).slice(2, 10)}`;
    this.rules = { tie: def.tie ?? "keepListed", breakTie: def.breakTie };
    this.saves = new SaveQueue<T>({ save: (record) => def.save(record), onIdle: () => this.refresh() });
    this.state = { items: def.mirror?.read() ?? [], loaded: false };
  }

  getState = (): CollectionState<T> => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The records edits start from: the stored mirror where there is one, which other windows write too. */
  items(): T[] {
    return this.def.mirror?.read() ?? this.state.items;
  }

  /**
   * The records while views keep the store live: it follows every change announced, so a
   * reader needs no list of its own. Its first load, while it runs, stands for them. Null
   * when no view keeps it, or before it has begun to list.
   */
  live(): Promise<T[]> | null {
    if (this.subscribers === 0) return null;
    if (this.lastListAt > 0) return Promise.resolve(this.state.items);
    return this.loading;
  }

  /** The records at once while views keep the store live and it has listed them; else null. */
  liveItems(): T[] | null {
    return this.subscribers > 0 && this.lastListAt > 0 ? this.state.items : null;
  }

  /** Whether the records shown are all the store knows: no list under way or asked for, no save on its way. */
  settled(): boolean {
    return !this.loading && !this.loadAgain && !this.refreshTimer && !this.saves.pending();
  }

  /** Starts live updates for the first view; stops them after the last. */
  attach(): () => void {
    this.subscribers += 1;
    if (this.subscribers === 1) this.start();
    return () => {
      this.subscribers -= 1;
      if (this.subscribers === 0) this.stop();
    };
  }

  create(partial: Partial<T>): T {
    const record = this.def.make(partial);
    this.setItems([record, ...this.items()], { upserted: [record], removedIds: [] });
    logFailure(this.saves.track(this.def.save(record), record.id), `save ${this.def.label} (create)`);
    return record;
  }

  update(id: string, change: Partial<T> | ((record: T) => T)): void {
    const existing = this.items().find((item) => item.id === id);
    if (!existing) return;
    const changed = typeof change === "function" ? change(existing) : this.def.normalize({ ...existing, ...change });
    const record = { ...changed, updatedAt: this.def.stamp?.(existing) ?? Date.now() };
    this.setItems(
      this.items().map((item) => (item.id === id ? record : item)),
      { upserted: [record], removedIds: [] },
    );
    if (this.def.saveDelayMs === 0) void this.saves.flush(record);
    else this.saves.queue(record, this.def.saveDelayMs);
  }

  /** Shows a record the caller has already stamped, here and in other windows, without saving it yet. */
  show(record: T): void {
    const others = this.items().filter((item) => item.id !== record.id);
    this.setItems([record, ...others], { upserted: [record], removedIds: [] });
  }

  /** Shows a record the caller has already stamped, new or changed, and saves it at once. */
  put(record: T): Promise<void> {
    this.show(record);
    return this.saves.flush(record);
  }

  /** Replaces the whole list and saves each of its records. */
  replaceAll(records: T[]): void {
    const keptIds = new Set(records.map((record) => record.id));
    const removedIds = this.items()
      .filter((item) => !keptIds.has(item.id))
      .map((item) => item.id);
    this.setItems(records, { upserted: records, removedIds });
    for (const record of records) void this.saves.flush(record);
  }

  remove(id: string): void {
    this.saves.cancel(id);
    this.setItems(
      this.items().filter((item) => item.id !== id),
      { upserted: [], removedIds: [id] },
    );
    logFailure(this.saves.track(this.def.remove(id), id), `delete ${this.def.label}`);
  }

  flushSave(record: T): Promise<void> {
    return this.saves.flush(record);
  }

  /** Loads now, or after a short pause that absorbs bursts of notices. */
  refresh(debounced = false): void {
    if (!debounced) {
      this.clearTimer();
      this.load().catch(() => {});
      return;
    }
    if (this.refreshTimer) return;
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = null;
      this.load().catch(() => {});
    }, REFRESH_DEBOUNCE_MS);
  }

  /**
   * Reads the list and merges it in, resolving with the merged records. While
   * saves are on their way the list waits for them (the store reloads once they
   * settle); a load asked for during another runs once more after it.
   */
  load(): Promise<T[]> {
    if (this.saves.pending()) return Promise.resolve(this.items());
    if (this.loading) {
      this.loadAgain ??= this.loading
        .catch(() => {})
        .then(() => {
          this.loadAgain = null;
          return this.load();
        });
      return this.loadAgain;
    }
    this.loading = this.readList().finally(() => (this.loading = null));
    return this.loading;
  }

  private async readList(): Promise<T[]> {
    try {
      const answered = await this.def.list();
      const listed = this.def.listsNormalized ? answered : answered.map((item) => this.def.normalize(item));
      this.lastListAt = Date.now();
      const listedIds = idsOf(listed);
      this.seenIds.add(listed);
      const newer = this.def.resaveNewer ? newerThanListed(this.items(), listed) : [];
      this.applyListed(listed, listedIds);
      this.def.emitChanged({ source: this.sourceId, items: this.state.items });
      await Promise.allSettled(newer.map((record) => this.saves.flush(record)));
      return this.state.items;
    } catch (error) {
      console.warn(`[zintra] list ${this.def.label}s failed:`, error);
      this.setState({ items: this.state.items, loaded: true });
      throw error;
    }
  }

  private applyListed(listed: T[], listedIds: IdLookup): void {
    this.saves.dropMissing(listedIds, this.seenIds);
    this.setState({ items: this.ordered(mergeItems(this.items(), listed, this.saves.pendingIds(), this.rules)), loaded: true });
  }

  /** Another window's edit: merged here, then the resulting list told to this window's views only. */
  private applyOthersChange(change: CollectionChange<T>): void {
    for (const id of change.removedIds) this.saves.cancel(id);
    this.setState({ ...this.state, items: this.ordered(applyChange(this.items(), change, this.rules)) });
    this.def.emitChanged({ source: this.sourceId, items: this.state.items });
  }

  private start(): void {
    if (this.def.mirror) this.setState({ ...this.state, items: this.def.mirror.read() });
    const stops = [
      onWorkspaceChanged(this.def.collection, () => {
        if (!this.def.holdRefresh?.()) this.refresh(true);
      }),
      this.def.onChanged(({ source, items, change }) => {
        if (source === this.sourceId) return;
        if (items) this.applyListed(items, idsOf(items));
        else if (change) this.applyOthersChange(change);
        else this.refresh();
      }),
    ];
    const refreshIfStale = () => {
      if (Date.now() - this.lastListAt >= STALE_AFTER_MS) this.refresh();
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") refreshIfStale();
    };
    window.addEventListener("focus", refreshIfStale);
    document.addEventListener("visibilitychange", onVisibility);
    this.stopLive = () => {
      for (const stop of stops) stop();
      window.removeEventListener("focus", refreshIfStale);
      document.removeEventListener("visibilitychange", onVisibility);
    };
    this.refresh();
  }

  private stop(): void {
    this.stopLive?.();
    this.stopLive = null;
    this.clearTimer();
  }

  private clearTimer(): void {
    if (this.refreshTimer) clearTimeout(this.refreshTimer);
    this.refreshTimer = null;
  }

  private ordered(items: T[]): T[] {
    return this.def.order ? [...items].sort(this.def.order) : items;
  }

  private setItems(items: T[], change: CollectionChange<T>): void {
    this.setState({ ...this.state, items: this.ordered(items) });
    this.def.emitChanged({ source: this.sourceId, items: this.state.items, change });
  }

  private setState(state: CollectionState<T>): void {
    this.state = state;
    this.def.mirror?.write(state.items);
    for (const listener of [...this.listeners]) listener();
  }
}

/** Builds the store once per window and returns the hook views use to read and change it. */
export function createCollectionStore<T extends CollectionRecord>(def: CollectionStoreDefinition<T>) {
  const store = new CollectionStore(def);
  function useCollection(): CollectionView<T> {
    const state = useSyncExternalStore(store.subscribe, store.getState, store.getState);
    useEffect(() => store.attach(), []);
    const create = useCallback((partial: Partial<T>) => store.create(partial), []);
    const update = useCallback((id: string, change: Partial<T> | ((r: T) => T)) => store.update(id, change), []);
    const remove = useCallback((id: string) => store.remove(id), []);
    const flushSave = useCallback((record: T) => store.flushSave(record), []);
    return { ...state, create, update, remove, flushSave };
  }
  return Object.assign(useCollection, { store });
}
