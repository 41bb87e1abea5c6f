// The sharing members of tasks, notes and projects as the front end reads
// them, and the rules the share dialog and the record lists show them by.
import { t } from "../appearance/i18n";
import { errorText } from "../bridge/errors";

export interface SharePerson {
  id: string;
  email: string;
  displayName: string | null;
}

/** The record is shared with me. */
export interface ShareRef {
  id: string;
  role: string;
  owner: SharePerson;
}

/** The record is mine and shared with this person. */
export interface ShareParticipant {
  shareId: string;
  userId: string;
  email: string;
  displayName: string | null;
  role: string;
  status: string;
}

export type ShareCollection = "tasks" | "notes" | "folders";
export type ShareNoun = "task" | "note" | "project";

export type ShareListContext = { kind: "list"; stepCount: number } | { kind: "step"; sharedListTitle?: string };

export interface ShareTarget {
  collection: ShareCollection;
  objectId: string;
  title: string;
  noun: ShareNoun;
  share?: ShareRef;
  sharedWith?: ShareParticipant[];
  list?: ShareListContext;
}

export interface RecentPerson {
  userId: string;
  email: string;
  displayName: string | null;
  lastSharedAt: number;
}

/** What the backend answers for a share. */
export interface ShareRecord {
  id: string;
  role: string;
  status: string;
  createdAt: unknown;
  owner?: Record<string, unknown>;
  recipient?: Record<string, unknown>;
}

type Raw = Record<string, unknown>;
const isObject = (value: unknown): value is Raw => typeof value === "object" && value !== null && !Array.isArray(value);
const textOr = <T>(value: unknown, fallback: T): string | T => (typeof value === "string" ? value : fallback);

export function readSharePerson(value: unknown): SharePerson | undefined {
  if (!isObject(value) || typeof value.id !== "string" || typeof value.email !== "string") return undefined;
  return { id: value.id, email: value.email, displayName: textOr(value.displayName, null) };
}

export function readShare(value: unknown): ShareRef | undefined {
  if (!isObject(value) || typeof value.id !== "string" || value.id === "") return undefined;
  const owner = readSharePerson(value.owner);
  if (!owner) return undefined;
  return { id: value.id, role: textOr(value.role, "editor"), owner };
}

export function readSharedWith(value: unknown): ShareParticipant[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const participants = value
    .filter((entry): entry is Raw => isObject(entry) && [entry.shareId, entry.userId, entry.email].every((v) => typeof v === "string"))
    .map((entry) => ({
      shareId: entry.shareId as string,
      userId: entry.userId as string,
      email: entry.email as string,
      displayName: textOr(entry.displayName, null),
      role: textOr(entry.role, "editor"),
      status: textOr(entry.status, "pending"),
    }));
  return participants.length > 0 ? participants : undefined;
}

export function personName(person: { displayName?: unknown; email?: unknown } | null | undefined): string {
  const name = typeof person?.displayName === "string" ? person.displayName.trim() : "";
  if (name) return name;
  return typeof person?.email === "string" ? person.email : "";
}

interface Shareable {
  share?: ShareRef;
  sharedWith?: ShareParticipant[];
}

export const isSharedWithMe = (record: Shareable) => record.share !== undefined;
export const isSharedByMe = (record: Shareable) => record.share === undefined && (record.sharedWith?.length ?? 0) > 0;

/**
 * The one line that says who a record is shared with, or null when it is not shared;
 * `keys` names where the texts are (tasks keep theirs with the task texts).
 */
export function shareLabel(record: Shareable, keys = "sharing:label"): string | null {
  if (record.share) return t(`${keys}.sharedBy`, { name: personName(record.share.owner) });
  const participants = record.sharedWith ?? [];
  if (participants.length === 0) return null;
  const accepted = participants.filter((participant) => participant.status === "accepted");
  if (accepted.length === 0) return t(`${keys}.sharePending`);
  if (accepted.length === 1) return t(`${keys}.sharedWith`, { name: personName(accepted[0]) });
  return t(`${keys}.sharedWithCount`, { count: accepted.length });
}

export function readShareRecord(value: unknown): ShareRecord | undefined {
  if (!isObject(value) || typeof value.id !== "string") return undefined;
  return {
    id: value.id,
    role: textOr(value.role, "editor"),
    status: textOr(value.status, "pending"),
    createdAt: value.createdAt,
    owner: isObject(value.owner) ? value.owner : undefined,
    recipient: isObject(value.recipient) ? value.recipient : undefined,
  };
}

/** The person a new share answer adds to the owner's list. */
export function participantOf(answer: unknown): ShareParticipant | undefined {
  const share = readShareRecord(answer);
  if (!share) return undefined;
  const recipient = share.recipient ?? {};
  return {
    shareId: share.id,
    userId: textOr(recipient.id, ""),
    email: textOr(recipient.email, ""),
    displayName: textOr(recipient.displayName, null),
    role: share.role,
    status: share.status,
  };
}

const RECENT_LIMIT = 6;
const normalEmail = (email: string) => email.trim().toLowerCase();

/** People I shared with before, newest first: never me, nobody excluded, nobody who declined or was revoked. */
export function recentSharePeople(
  shares: readonly unknown[],
  myId: string | null | undefined,
  excludedEmails: readonly string[],
): RecentPerson[] {
  if (!myId) return [];
  const excluded = new Set(excludedEmails.map(normalEmail));
  const people = new Map<string, RecentPerson>();
  for (const value of shares) {
    const share = readShareRecord(value);
    if (!share || share.owner?.id !== myId) continue;
    if (share.status === "revoked" || share.status === "declined") continue;
    const recipient = share.recipient;
    if (!recipient || typeof recipient.email !== "string" || recipient.id === myId) continue;
    const key = normalEmail(recipient.email);
    if (key === "" || excluded.has(key)) continue;
    const time = typeof share.createdAt === "number" ? share.createdAt : 0;
    const displayName = textOr(recipient.displayName, null);
    const known = people.get(key);
    if (known && known.lastSharedAt >= time) {
      known.displayName ??= displayName;
      continue;
    }
    people.set(key, {
      userId: textOr(recipient.id, ""),
      email: recipient.email,
      displayName: displayName ?? known?.displayName ?? null,
      lastSharedAt: time,
    });
  }
  return [...people.values()].sort((a, b) => b.lastSharedAt - a.lastSharedAt).slice(0, RECENT_LIMIT);
}

/** The note that tells what sharing a task list, or one of its steps, shares. */
export function shareListNotice(list: ShareListContext | undefined, side: "owner" | "recipient"): string | null {
  if (!list) return null;
  if (list.kind === "list") {
    if (side === "recipient") return t("sharing:notice.listRecipient");
    const steps = list.stepCount === 1 ? t("sharing:notice.oneStep") : t("sharing:notice.allSteps", { count: list.stepCount });
    return t("sharing:notice.listOwner", { steps });
  }
  if (list.sharedListTitle !== undefined)
    return side === "owner" ? t("sharing:notice.stepInSharedList", { title: list.sharedListTitle }) : null;
  return t(side === "owner" ? "sharing:notice.stepOwner" : "sharing:notice.stepRecipient");
}

const MESSAGE_MEMBER = /"message"\s*:\s*"([^"]*)"/;

/** The backend's own words when the error carries them, else what most likely went wrong. */
export function shareErrorText(error: unknown, noun: string = "item"): string {
  const text = errorText(error);
  const message = MESSAGE_MEMBER.exec(text);
  if (message) return message[1];
  if (text.includes("404")) return t("sharing:error.notSynced", { noun: t(`sharing:noun.${noun}`, { defaultValue: noun }) });
  return t("sharing:error.failed");
}

const TINTS = ["sage", "amber", "sky", "rose"] as const;

/** One of four accent tints, always the same for the same seed. */
export function avatarTint(seed: string): (typeof TINTS)[number] {
  let value = 0;
  for (let i = 0; i < seed.length; i += 1) value = (Math.imul(value, 31) + seed.charCodeAt(i)) | 0;
  return TINTS[Math.abs(value) % 4];
}

export const avatarLetter = (label: string) => (label.trim().charAt(0) || "?").toUpperCase();
