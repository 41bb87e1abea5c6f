// Task categories: a synced collection mirrored in a local cache so that every
// row can be painted at once, reconciled with the native list on load.
import { useEffect, useMemo, useState } from "react";
import { tOr } from "../appearance/i18n";
import { CHANNELS, createChangeChannel } from "../bridge/changeChannel";
import { invoke, logFailure } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { createCell, guardedJson } from "../storage/cell";
import { CATEGORY_ICONS, type CategoryIconId } from "../widgets/icons";

export { CATEGORY_ICONS, type CategoryIconId };

export const CATEGORY_COLORS = [
  { id: "sage", name: "Sage" },
  { id: "sky", name: "Sky" },
  { id: "amber", name: "Amber" },
  { id: "rose", name: "Rose" },
  { id: "teal", name: "Teal" },
  { id: "violet", name: "Violet" },
  { id: "plum", name: "Plum" },
  { id: "clay", name: "Clay" },
  { id: "ink3", name: "Neutral" },
] as const;

export type CategoryColor = (typeof CATEGORY_COLORS)[number]["id"];

export interface Category {
  id: string;
  name: string;
  color: CategoryColor;
  icon: CategoryIconId;
  mandatory: boolean;
  escalateEveryMinutes: number;
  style: "nudge" | "alarm";
  createdAt: number;
  updatedAt: number;
}

const COLOR_IDS = CATEGORY_COLORS.map((color) => color.id) as readonly string[];

export const colorName = (id: CategoryColor) => tOr(`common:colour.${id}`, CATEGORY_COLORS.find((color) => color.id === id)?.name ?? id);

function escalation(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(1_440, Math.max(0, Math.round(value))) : 30;
}

/** The front-end form; a record without an id is dropped (null). */
export function normalizeCategory(input: unknown, now = Date.now()): Category | null {
  if (typeof input !== "object" || input === null) return null;
  const raw = input as Record<string, unknown>;
  if (typeof raw.id !== "string" || raw.id === "") return null;
  const color = typeof raw.color === "string" ? raw.color.trim().toLowerCase() : "";
  const time = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : now);
  return {
    id: raw.id,
    name: typeof raw.name === "string" && raw.name.trim() !== "" ? raw.name.trim() : "Untitled",
    color: (COLOR_IDS.includes(color) ? color : "sage") as CategoryColor,
    icon: (CATEGORY_ICONS as readonly unknown[]).includes(raw.icon) ? (raw.icon as CategoryIconId) : "tag",
    mandatory: raw.mandatory === true,
    escalateEveryMinutes: escalation(raw.escalateEveryMinutes),
    style: raw.style === "alarm" ? "alarm" : "nudge",
    createdAt: time(raw.createdAt),
    updatedAt: time(raw.updatedAt),
  };
}

export const normalizeCategories = (list: unknown): Category[] =>
  (Array.isArray(list) ? list : []).map((item) => normalizeCategory(item)).filter((item): item is Category => item !== null);

const cache = createCell<unknown[]>({
  key: "zintra.categories",
  defaultValue: [],
  parse: guardedJson(Array.isArray),
  serialize: JSON.stringify,
});
const channel = createChangeChannel<{ categories: Category[] }>(CHANNELS.categories);

export const readCategories = (): Category[] => normalizeCategories(cache.read());

function writeAndAnnounce(list: Category[]): void {
  cache.write(list);
  channel.emit({ categories: list });
}

export function saveCategories(list: readonly Category[]): void {
  const normalized = normalizeCategories(list);
  writeAndAnnounce(normalized);
  for (const category of normalized) logFailure(invoke("category_save", { category: { ...category } }), "save category");
}

function randomBase36(length: number): string {
  return Array.from({ length }, () => Math.floor(Math.random() * 36).toString(36)).join("");
}

export function makeCategory(partial: Partial<Category> = {}): Category {
  const now = Date.now();
  const id =
    typeof crypto !== "undefined" && typeof crypto.randomUUID === "function" ? crypto.randomUUID() : `cat-${now}-${randomBase36(6)}`;
  return normalizeCategory({
    id,
    name: partial.name?.trim() || "New category",
    color: partial.color,
    icon: partial.icon,
    mandatory: partial.mandatory === true,
    escalateEveryMinutes: partial.escalateEveryMinutes,
    style: partial.style,
    createdAt: now,
    updatedAt: now,
  })!;
}

export function updateCategory(id: string, patch: Partial<Category>): void {
  saveCategories(
    readCategories().map((category) => (category.id === id ? { ...category, ...patch, id, updatedAt: Date.now() } : category)),
  );
}

export function deleteCategory(id: string): void {
  writeAndAnnounce(readCategories().filter((category) => category.id !== id));
  logFailure(invoke("category_delete", { id }), "delete category");
}

/** Merges the cache with the native list: the remote list decides which exist, the newer copy wins. */
export function reconcileCategories(local: readonly Category[], remote: readonly Category[]) {
  const localById = new Map(local.map((category) => [category.id, category]));
  const toSave: Category[] = [];
  const merged = remote.map((remoteCopy) => {
    const localCopy = localById.get(remoteCopy.id);
    if (!localCopy || localCopy.updatedAt < remoteCopy.updatedAt) return remoteCopy;
    if (localCopy.updatedAt > remoteCopy.updatedAt) toSave.push(localCopy);
    return localCopy;
  });
  merged.sort((a, b) => a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  return { merged, toSave };
}

export async function loadCategories(): Promise<Category[]> {
  const remote = normalizeCategories(await invoke("categories_list"));
  const { merged, toSave } = reconcileCategories(readCategories(), remote);
  writeAndAnnounce(merged);
  await Promise.allSettled(toSave.map((category) => invoke("category_save", { category: { ...category } })));
  return merged;
}

let ensuring: Promise<Category[]> | null = null;
let ensured = false;

export function ensureCategoriesLoaded(): Promise<unknown> {
  if (ensured) return Promise.resolve();
  ensuring ??= loadCategories().then(
    (list) => {
      ensured = true;
      return list;
    },
    (error) => {
      ensuring = null;
      throw error;
    },
  );
  return ensuring;
}

export function useCategories(): Category[] {
  const [list, setList] = useState(readCategories);
  useEffect(() => {
    let live = true;
    const load = () =>
      loadCategories().then(
        (loaded) => live && setList(loaded),
        (error) => {
          console.warn("[zintra] load categories failed:", error);
          if (live) setList(readCategories());
        },
      );
    void load();
    const stops = [
      channel.subscribe((payload) => setList(normalizeCategories(payload.categories))),
      onWorkspaceChanged("categories", () => void load()),
    ];
    return () => {
      live = false;
      stops.forEach((stop) => stop());
    };
  }, []);
  return list;
}

export function useCategoryMap(): Map<string, Category> {
  const [list, setList] = useState(readCategories);
  useEffect(() => {
    logFailure(ensureCategoriesLoaded(), "ensure categories loaded");
    return channel.subscribe((payload) => setList(normalizeCategories(payload.categories)));
  }, []);
  return useMemo(() => new Map(list.map((category) => [category.id, category])), [list]);
}

/** The colour id that paints a task: its category's, or the neutral look without one. */
export function categoryColorOf(categoryId: string | undefined, map: ReadonlyMap<string, Category>): CategoryColor | "none" {
  const category = categoryId ? map.get(categoryId) : undefined;
  return category ? category.color : "none";
}
