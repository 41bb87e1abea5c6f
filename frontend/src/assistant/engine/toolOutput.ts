import { useSyncExternalStore } from "react";

export const OUTPUT_BUDGET = 4000;
const TRIM_MARK = "\n\n[… output trimmed …]\n\n";
const CACHE_LIMIT = 50;
export const GATED_TOOLS = new Set(["run_terminal", "file_read", "file_edit", "file_write"]);

/** Keeps the head and the tail of a long output, the mark between them. */
export function trimOutput(output: string): string {
  if (output.length <= OUTPUT_BUDGET) return output;
  const room = OUTPUT_BUDGET - TRIM_MARK.length;
  const head = Math.floor(0.4 * room);
  return output.slice(0, head) + TRIM_MARK + output.slice(output.length - (room - head));
}

function argumentObject(args: string | undefined): Record<string, unknown> | null {
  if (!args) return null;
  try {
    const value: unknown = JSON.parse(args);
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** The key a gated tool's output is remembered under, or null for other tools. */
export function commandKey(tool: string | undefined, args: string | undefined): string | null {
  const object = argumentObject(args);
  if (tool === "run_terminal") return typeof object?.command === "string" ? object.command.trim() : null;
  if (tool === "file_read" || tool === "file_edit" || tool === "file_write") {
    const path = typeof object?.path === "string" ? object.path.trim() : "";
    if (path === "") return null;
    const folder = typeof object?.folder === "string" ? object.folder.trim() : "";
    return `${tool}:${folder}:${path}`;
  }
  return null;
}

export function argumentsText(args: string | undefined): string {
  return argumentObject(args) ? args! : "{}";
}

const cache = new Map<string, string>();
const subscribers = new Set<() => void>();
let version = 0;

export function rememberToolOutput(key: string, output: string): void {
  const trimmed = key.trim();
  cache.delete(trimmed);
  cache.set(trimmed, output);
  while (cache.size > CACHE_LIMIT) cache.delete(cache.keys().next().value!);
  version += 1;
  for (const notify of subscribers) notify();
}

export function cachedToolOutput(key: string | null): string | null {
  return key === null ? null : (cache.get(key.trim()) ?? null);
}

function subscribe(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** The cached output of a command key, re-rendering when the cache changes. */
export function useCachedToolOutput(key: string | null): string | null {
  useSyncExternalStore(subscribe, () => version);
  return cachedToolOutput(key);
}

export function clearToolOutputCacheForTests(): void {
  cache.clear();
}
