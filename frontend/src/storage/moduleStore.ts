import { useSyncExternalStore } from "react";

/** A value shared by every view of the window, read with an external-store hook. */
export interface ModuleStore<T> {
  get(): T;
  set(value: T | ((current: T) => T)): void;
  subscribe(listener: () => void): () => void;
}

export function createModuleStore<T>(initial: T): ModuleStore<T> {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(value) {
      const next = typeof value === "function" ? (value as (c: T) => T)(current) : value;
      if (Object.is(next, current)) return;
      current = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function useModuleStore<T>(store: ModuleStore<T>): T {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}
