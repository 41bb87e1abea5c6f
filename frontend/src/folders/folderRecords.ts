// Projects (folders) and their memberships as the front end cleans and makes
// them. A membership's id is built from the folder, the section and the
// member's id, so one thing is filed once per folder and section.
import { frontendId } from "../storage/ids";
import { readShare, readSharedWith, type ShareParticipant, type ShareRef } from "../sharing/shareRecords";

export const FOLDER_SECTIONS = ["task", "note", "expense", "file", "date", "link", "deck"] as const;
export const ITEM_SECTIONS = [...FOLDER_SECTIONS, "financeEntry"] as const;
export type FolderSection = (typeof FOLDER_SECTIONS)[number];
export type ItemSection = (typeof ITEM_SECTIONS)[number];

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
