// Projects (folders) and their memberships as the front end cleans and makes
// them. A membership's id is built from the folder, the section and the
// member's id, so one thing is filed once per folder and section.
import { roundCents } from "../amounts/cents";
import { frontendId } from "../storage/ids";
import { readShare, readSharedWith, type ShareParticipant, type ShareRef } from "../sharing/shareRecords";

export const FOLDER_SECTIONS = ["task", "note", "expense", "file", "date", "link", "deck"] as const;
export const ITEM_SECTIONS = [...FOLDER_SECTIONS, "financeEntry"] as const;
export type FolderSection = (typeof FOLDER_SECTIONS)[number];
export type ItemSection = (typeof ITEM_SECTIONS)[number];
export const SPLIT_RULES = ["equally", "shares", "exact", "none"] as const;
export type SplitRule = (typeof SPLIT_RULES)[number];

interface SharedRecord {
  id: string;
  createdAt: number;
  updatedAt: number;
  ownerId?: string;
  share?: ShareRef;
  sharedWith?: ShareParticipant[];
}

export interface Folder extends SharedRecord {
  name: string;
  description?: string;
  icon?: string;
  color?: string;
  sections?: FolderSection[];
}

export interface FolderItem extends SharedRecord {
  folderId: string;
  section: ItemSection;
  itemId: string;
}

export interface FolderLink extends SharedRecord {
  url: string;
  title?: string;
}

export interface FolderDate extends SharedRecord {
  title: string;
  start: string;
  end?: string;
}

export interface ExpenseSplit {
  rule: SplitRule;
  shares?: Record<string, number>;
  exact?: Record<string, number>;
}

export interface FolderExpense extends SharedRecord {
  title: string;
  amount: number;
  date: string;
  paidBy?: string;
  split?: ExpenseSplit;
  kind?: "income";
}

type Raw = Record<string, unknown>;
const rawOf = (value: unknown): Raw => (typeof value === "object" && value !== null ? (value as Raw) : {});
const text = (value: unknown) => (typeof value === "string" ? value : "");
const finite = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const trimmed = (value: unknown) => (typeof value === "string" && value.trim() !== "" ? value.trim() : undefined);
const isItemSection = (value: unknown): value is ItemSection => (ITEM_SECTIONS as readonly unknown[]).includes(value);

function sharedFields(raw: Raw): SharedRecord {
  const record: SharedRecord = { id: text(raw.id), createdAt: finite(raw.createdAt), updatedAt: finite(raw.updatedAt) };
  if (typeof raw.ownerId === "string" && raw.ownerId !== "") record.ownerId = raw.ownerId;
  const share = readShare(raw.share);
  if (share) record.share = share;
  const sharedWith = readSharedWith(raw.sharedWith);
  if (sharedWith) record.sharedWith = sharedWith;
  return record;
}

export function normalizeFolder(input: unknown): Folder {
  const raw = rawOf(input);
  const folder: Folder = { ...sharedFields(raw), name: text(raw.name) };
  for (const key of ["description", "icon", "color"] as const) {
    const value = trimmed(raw[key]);
    if (value) folder[key] = value;
  }
  if (Array.isArray(raw.sections)) {
    const sections = FOLDER_SECTIONS.filter((section) => (raw.sections as unknown[]).includes(section));
    if (sections.length > 0) folder.sections = sections;
  }
  return folder;
}

export const folderSections = (folder: Folder): FolderSection[] => folder.sections ?? [...FOLDER_SECTIONS];

/** Keeps the folder sections among the given ones, in the canonical order. */
export const canonicalSections = (sections: readonly unknown[]): FolderSection[] =>
  FOLDER_SECTIONS.filter((section) => sections.includes(section));

export function makeFolder(partial: Partial<Folder> = {}): Folder {
  const now = Date.now();
  return normalizeFolder({ name: "", ...partial, id: partial.id ?? frontendId("fo-", now), createdAt: now, updatedAt: now });
}

const MAX_ID_BYTES = 128;
const validSegment = (value: string) => value !== "" && !value.includes(":");

export function isValidMembership(folderId: string, section: string, itemId: string): boolean {
  return (
    validSegment(folderId) &&
    validSegment(itemId) &&
    isItemSection(section) &&
    new TextEncoder().encode(`fi:${folderId}:${section}:${itemId}`).length <= MAX_ID_BYTES
  );
}

/** The membership's id; throws when the parts cannot make one. */
export function folderItemId(folderId: string, section: string, itemId: string): string {
  if (!validSegment(folderId) || !validSegment(itemId) || !isItemSection(section)) {
    const json = JSON.stringify;
    throw new Error(`invalid folder membership id segments: folderId=${json(folderId)} section=${json(section)} itemId=${json(itemId)}`);
  }
  const id = `fi:${folderId}:${section}:${itemId}`;
  if (new TextEncoder().encode(id).length > MAX_ID_BYTES) throw new Error(`folder membership id over ${MAX_ID_BYTES} bytes: ${id}`);
  return id;
}

export function parseFolderItemId(id: string): { folderId: string; section: ItemSection; itemId: string } | null {
  const parts = id.split(":");
  if (parts.length !== 4 || parts[0] !== "fi") return null;
  const [, folderId, section, itemId] = parts;
  return isValidMembership(folderId, section, itemId) ? { folderId, section: section as ItemSection, itemId } : null;
}

/** A membership made whole from its stored parts, else from its id; an empty id marks one that is neither. */
export function normalizeFolderItem(input: unknown): FolderItem {
  const raw = rawOf(input);
  const base = sharedFields(raw);
  const [folderId, section, itemId] = [text(raw.folderId), text(raw.section), text(raw.itemId)];
  if (isValidMembership(folderId, section, itemId)) {
    return { ...base, id: folderItemId(folderId, section, itemId), folderId, section: section as ItemSection, itemId };
  }
  const parsed = parseFolderItemId(base.id);
  if (parsed) return { ...base, ...parsed };
  return { ...base, id: "", folderId: "", section: "task", itemId: "" };
}

export const normalizeFolderItems = (values: unknown): FolderItem[] =>
  (Array.isArray(values) ? values : []).map(normalizeFolderItem).filter((item) => item.id !== "");

export function makeFolderItem(partial: Partial<FolderItem>): FolderItem {
  const now = Date.now();
  const section = partial.section ?? "task";
  const folderId = partial.folderId ?? "";
  const itemId = partial.itemId ?? "";
  return {
    createdAt: now,
    updatedAt: now,
    ...partial,
    id: folderItemId(folderId, section, itemId),
    folderId,
    section,
    itemId,
  };
}

const cut = (value: string, length: number) => value.slice(0, length);
const stamped = (partial: { createdAt?: number; updatedAt?: number }, now: number) => ({
  createdAt: partial.createdAt ?? now,
  updatedAt: partial.updatedAt ?? now,
});

// Links, dates and expenses.

const LINK_PATTERN = /^https?:\/\//i;
export const isLinkAddress = (value: string) => {
  const url = value.trim();
  return url !== "" && url.length <= 2048 && LINK_PATTERN.test(url);
};

export function normalizeFolderLink(value: unknown): FolderLink {
  const raw = rawOf(value);
  const url = text(raw.url).trim();
  const link: FolderLink = { ...sharedFields(raw), url: isLinkAddress(url) ? url : "" };
  const title = trimmed(raw.title);
  if (title) link.title = cut(title, 200);
  return link;
}

export function linkDisplayTitle(link: FolderLink): string {
  if (link.title) return link.title;
  try {
    return new URL(link.url).host || link.url;
  } catch {
    return link.url;
  }
}

export const makeFolderLink = (partial: Partial<FolderLink> = {}, now = Date.now()): FolderLink =>
  normalizeFolderLink({ url: "", ...partial, id: partial.id ?? frontendId("fl-", now), ...stamped(partial, now) });

const DATE_FORM = /^\d{4}-\d{2}-\d{2}$/;
const DATE_TIME_FORM = /^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2})?$/;

export function normalizeFolderDate(value: unknown): FolderDate {
  const raw = rawOf(value);
  const start = text(raw.start);
  const date: FolderDate = {
    ...sharedFields(raw),
    title: cut(text(raw.title).trim(), 200),
    start: DATE_TIME_FORM.test(start) ? start : "",
  };
  const end = text(raw.end);
  if (DATE_TIME_FORM.test(end)) date.end = end;
  return date;
}

export const makeFolderDate = (partial: Partial<FolderDate> = {}, now = Date.now()): FolderDate =>
  normalizeFolderDate({ title: "", start: "", ...partial, id: partial.id ?? frontendId("fd-", now), ...stamped(partial, now) });

function positiveCentsMap(value: unknown): Record<string, number> | undefined {
  const entries = Object.entries(rawOf(value))
    .filter(([key, amount]) => key !== "" && typeof amount === "number" && Number.isFinite(amount))
    .map(([key, amount]) => [key, roundCents(amount as number)] as const)
    .filter(([, amount]) => amount > 0);
  return entries.length > 0 ? Object.fromEntries(entries) : undefined;
}

function normalizeSplit(value: unknown): ExpenseSplit | undefined {
  const raw = rawOf(value);
  if (!(SPLIT_RULES as readonly unknown[]).includes(raw.rule)) return undefined;
  const split: ExpenseSplit = { rule: raw.rule as SplitRule };
  if (split.rule === "shares") {
    const shares = positiveCentsMap(raw.shares);
    if (shares) split.shares = shares;
  }
  if (split.rule === "exact") {
    const exact = positiveCentsMap(raw.exact);
    if (exact) split.exact = exact;
  }
  return split;
}

export function normalizeFolderExpense(value: unknown): FolderExpense {
  const raw = rawOf(value);
  const amount = typeof raw.amount === "number" && Number.isFinite(raw.amount) && raw.amount > 0 ? roundCents(raw.amount) : 0;
  const date = text(raw.date);
  const expense: FolderExpense = {
    ...sharedFields(raw),
    title: cut(text(raw.title).trim(), 200),
    amount,
    date: DATE_FORM.test(date) ? date : "",
  };
  const paidBy = trimmed(raw.paidBy);
  if (paidBy) expense.paidBy = paidBy;
  const split = normalizeSplit(raw.split);
  if (split) expense.split = split;
  if (raw.kind === "income") expense.kind = "income";
  return expense;
}

export const makeFolderExpense = (partial: Partial<FolderExpense> = {}, now = Date.now()): FolderExpense =>
  normalizeFolderExpense({
    title: "",
    date: "",
    amount: 0,
    ...partial,
    id: partial.id ?? frontendId("fe-", now),
    ...stamped(partial, now),
  });
