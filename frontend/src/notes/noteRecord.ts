// Notes and notebooks as the front end holds them: every record from the
// native side is cleaned here, field by field, before a view sees it.
import { readShare, readSharedWith, type ShareParticipant, type ShareRef } from "../sharing/shareRecords";

export const NOTE_SCHEMA_VERSION = 1;

export const NOTE_COLORS = ["sage", "sky", "amber", "rose", "teal", "violet", "plum", "clay", "ink3"] as const;
export type NoteColor = (typeof NOTE_COLORS)[number];

export const isNoteColor = (value: unknown): value is NoteColor =>
  typeof value === "string" && (NOTE_COLORS as readonly string[]).includes(value);

export interface NoteBlock {
  id: string;
  type: string;
  props: Record<string, unknown>;
}

export interface Note {
  id: string;
  title: string;
  body: string;
  createdAt: number;
  updatedAt: number;
  tags: string[];
  blocks?: NoteBlock[];
  schemaVersion?: number;
  folderId?: string | null;
  color?: NoteColor | null;
  pinned: boolean;
  deletedAt?: number | null;
  ownerId?: string;
  share?: ShareRef;
  sharedWith?: ShareParticipant[];
}

export interface NoteFolder {
  id: string;
  name: string;
  parentId: string | null;
  createdAt: number;
  updatedAt: number;
  color?: string;
}

export type SaveState = "pending" | "local" | "synced" | "conflict" | "error";

type Raw = Record<string, unknown>;
const asObject = (value: unknown): Raw => (typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Raw) : {});
const isNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** The web view's random UUID, or the prefix, the time and eight random base-36 characters. */
export function newId(prefix: string): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return uuid;
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `${prefix}${Date.now()}-${random}`;
}

export function normalizeNote(input: unknown, now = Date.now()): Note {
  const raw = asObject(input);
  const createdAt = isNumber(raw.createdAt) ? raw.createdAt : now;
  const note: Note = {
    id: typeof raw.id === "string" && raw.id !== "" ? raw.id : newId("n-"),
    title: typeof raw.title === "string" ? raw.title : "",
    body: typeof raw.body === "string" ? raw.body : "",
    createdAt,
    updatedAt: isNumber(raw.updatedAt) ? raw.updatedAt : createdAt,
    tags: Array.isArray(raw.tags) ? raw.tags.filter((tag): tag is string => typeof tag === "string") : [],
    pinned: raw.pinned === true,
  };
  if (Array.isArray(raw.blocks)) note.blocks = raw.blocks as NoteBlock[];
  if (isNumber(raw.schemaVersion)) note.schemaVersion = raw.schemaVersion;
  if (typeof raw.folderId === "string" || raw.folderId === null) note.folderId = raw.folderId;
  if (raw.color === null || isNoteColor(raw.color)) note.color = raw.color;
  if (isNumber(raw.deletedAt) || raw.deletedAt === null) note.deletedAt = raw.deletedAt;
  if (typeof raw.ownerId === "string" && raw.ownerId !== "") note.ownerId = raw.ownerId;
  const share = readShare(raw.share);
  if (share) note.share = share;
  const sharedWith = readSharedWith(raw.sharedWith);
  if (sharedWith) note.sharedWith = sharedWith;
  return note;
}

export function normalizeNoteFolder(input: unknown, now = Date.now()): NoteFolder {
  const raw = asObject(input);
  const createdAt = isNumber(raw.createdAt) ? raw.createdAt : now;
  const folder: NoteFolder = {
    id: typeof raw.id === "string" && raw.id !== "" ? raw.id : newId("f-"),
    name: typeof raw.name === "string" ? raw.name : "",
    parentId: typeof raw.parentId === "string" ? raw.parentId : null,
    createdAt,
    updatedAt: isNumber(raw.updatedAt) ? raw.updatedAt : createdAt,
  };
  if (typeof raw.color === "string") folder.color = raw.color;
  return folder;
}

export function newNote(overrides: Partial<Note> = {}): Note {
  const now = Date.now();
  return { id: newId("n-"), title: "", body: "", createdAt: now, updatedAt: now, tags: [], pinned: false, ...overrides };
}

export function newNoteFolder(overrides: Partial<NoteFolder> = {}): NoteFolder {
  const now = Date.now();
  return { id: newId("f-"), name: "", parentId: null, createdAt: now, updatedAt: now, ...overrides };
}

export const canEditNote = (note: Pick<Note, "share">) => !note.share || note.share.role === "editor";
