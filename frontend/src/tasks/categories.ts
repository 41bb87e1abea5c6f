// Task categories: a synced collection mirrored in a local cache so that every
// row can be painted at once, reconciled with the native list on load.
import { useMemo } from "react";
import { tOr } from "../appearance/i18n";
import { CHANNELS } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { createCachedCollection, reconcileCached } from "../storage/cachedCollection";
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

const oldestFirst = (a: Category, b: Category) => a.createdAt - b.createdAt || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

const categories = createCachedCollection<Category>({
  collection: "categories",
  label: "category",
  cacheKey: "zintra.categories",
  channel: CHANNELS.categories,
  normalize: (input) => normalizeCategory(input),
  order: oldestFirst,
  list: () => invoke("categories_list"),
  save: (category) => invoke("category_save", { category: { ...category } }),
  remove: (id) => invoke("category_delete", { id }),
});

export const normalizeCategories = categories.normalizeAll;
export const readCategories = categories.read;
export const saveCategories = categories.saveAll;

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

export const updateCategory = categories.update;
export const deleteCategory = categories.remove;

/** The cache against the native list, as each load reconciles them; a save on the way keeps its category. */
export const reconcileCategories = (local: readonly Category[], remote: readonly Category[], pendingIds: ReadonlySet<string> = new Set()) =>
  reconcileCached(local, remote, pendingIds, oldestFirst);

export const loadCategories = categories.load;

export const useCategories = categories.useList;

export function useCategoryMap(): Map<string, Category> {
  const list = useCategories();
  return useMemo(() => new Map(list.map((category) => [category.id, category])), [list]);
}

/** The colour id that paints a task: its category's, or the neutral look without one. */
export function categoryColorOf(categoryId: string | undefined, map: ReadonlyMap<string, Category>): CategoryColor | "none" {
  const category = categoryId ? map.get(categoryId) : undefined;
  return category ? category.color : "none";
}
