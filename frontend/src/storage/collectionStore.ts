// One store per synced collection, shared by every view that shows it:
// optimistic local changes, debounced saves, and lists merged by updatedAt.
import { useCallback, useEffect, useSyncExternalStore } from "react";
import { createChangeChannel, type ChangeChannelSpec } from "../bridge/changeChannel";
import { logFailure } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { SaveQueue } from "./saveQueue";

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

export interface CollectionStoreDefinition<T extends CollectionRecord> {
  collection: string;
  label: string;
  list(): Promise<T[]>;
  save(record: T): Promise<unknown>;
  remove(id: string): Promise<unknown>;
  make(partial: Partial<T>): T;
  normalize(record: T): T;
  emitChanged(announcement: CollectionAnnouncement<T>): void;
  onChanged(handler: (announcement: CollectionAnnouncement<T>) => void): () => void;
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

/** Listed records win unless the local copy is strictly newer; pending local records survive. */
export function mergeItems<T extends CollectionRecord>(current: T[], listed: T[], pendingIds: ReadonlySet<string>): T[] {
  const currentById = new Map(current.map((item) => [item.id, item]));
  const listedIds = new Set(listed.map((item) => item.id));
  const merged = listed.map((item) => {
    const local = currentById.get(item.id);
    return local && local.updatedAt > item.updatedAt ? local : item;
  });
  for (const item of current) {
    if (!listedIds.has(item.id) && pendingIds.has(item.id)) merged.push(item);
  }
  return merged;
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
        const change = readChange(payload.change);
        if (items || change) handler({ source: String(payload.source), items, change });
      });
    },
  };
}

/** Another window's change over the current items: a local copy that is strictly newer stays. */
export function applyChange<T extends CollectionRecord>(current: T[], change: CollectionChange<T>): T[] {
  const removed = new Set(change.removedIds);
  const incoming = new Map(change.upserted.map((record) => [record.id, record]));
  const kept: T[] = [];
  for (const item of current) {
    if (removed.has(item.id)) continue;
    const next = incoming.get(item.id);
    kept.push(next && next.updatedAt >= item.updatedAt ? next : item);
    incoming.delete(item.id);
  }
  return [...[...incoming.values()].filter((record) => !removed.has(record.id)), ...kept];
}

export class CollectionStore<T extends CollectionRecord> {
  readonly sourceId: string;
  private state: CollectionState<T> = { items: [], loaded: false };
  private readonly listeners = new Set<() => void>();
  private readonly seenIds = new Set<string>();
  private readonly saves: SaveQueue<T>;
  private loading = false;
  private loadAgain = false;
  private refreshTimer: ReturnType<typeof setTimeout> | null = null;
  private lastListAt = 0;
  private subscribers = 0;
  private stopLive: (() => void) | null = null;

  constructor(private readonly def: CollectionStoreDefinition<T>) {
    this.sourceId = `${def.label}s-store-${Math.random().toString(36).slice(2, 10)}`;
    this.saves = new SaveQueue<T>({ save: (record) => def.save(record), onIdle: () => this.refresh() });
  }

  getState = (): CollectionState<T> => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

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
    this.setItems([record, ...this.state.items], { upserted: [record], removedIds: [] });
    logFailure(this.saves.track(this.def.save(record), record.id), `save ${this.def.label} (create)`);
    return record;
  }

  update(id: string, change: Partial<T> | ((record: T) => T)): void {
    const existing = this.state.items.find((item) => item.id === id);
    if (!existing) return;
    const changed = typeof change === "function" ? change(existing) : this.def.normalize({ ...existing, ...change });
    const record = { ...changed, updatedAt: Date.now() };
    this.saves.queue(record);
    this.setItems(
      this.state.items.map((item) => (item.id === id ? record : item)),
      { upserted: [record], removedIds: [] },
    );
  }

  remove(id: string): void {
    this.saves.cancel(id);
    this.setItems(
      this.state.items.filter((item) => item.id !== id),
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
      void this.load();
      return;
    }
    if (this.refreshTimer) return;
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = null;
      void this.load();
    }, REFRESH_DEBOUNCE_MS);
  }

  private async load(): Promise<void> {
    if (this.saves.pending()) return;
    if (this.loading) {
      this.loadAgain = true;
      return;
    }
    this.loading = true;
    try {
      const listed = (await this.def.list()).map((item) => this.def.normalize(item));
      this.lastListAt = Date.now();
      const listedIds = new Set(listed.map((item) => item.id));
      for (const id of listedIds) this.seenIds.add(id);
      this.applyListed(listed, listedIds);
      this.def.emitChanged({ source: this.sourceId, items: this.state.items });
    } catch (error) {
      console.warn(`[zintra] list ${this.def.label}s failed:`, error);
      this.setState({ items: this.state.items, loaded: true });
    } finally {
      this.loading = false;
      if (this.loadAgain) {
        this.loadAgain = false;
        void this.load();
      }
    }
  }

  private applyListed(listed: T[], listedIds: Set<string>): void {
    this.saves.dropMissing(listedIds, this.seenIds);
    this.setState({ items: mergeItems(this.state.items, listed, this.saves.pendingIds()), loaded: true });
  }

  /** Another window's edit: merged here, then the resulting list told to this window's views only. */
  private applyOthersChange(change: CollectionChange<T>): void {
    for (const id of change.removedIds) this.saves.cancel(id);
    this.setState({ ...this.state, items: applyChange(this.state.items, change) });
    this.def.emitChanged({ source: this.sourceId, items: this.state.items });
  }

  private start(): void {
    const stops = [
      onWorkspaceChanged(this.def.collection, () => this.refresh(true)),
      this.def.onChanged(({ source, items, change }) => {
        if (source === this.sourceId) return;
        if (items) this.applyListed(items, new Set(items.map((item) => item.id)));
        else if (change) this.applyOthersChange(change);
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

  private setItems(items: T[], change: CollectionChange<T>): void {
    this.setState({ ...this.state, items });
    this.def.emitChanged({ source: this.sourceId, items, change });
  }

  private setState(state: CollectionState<T>): void {
    this.state = state;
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
