// Who the local user is to the others in a shared note: a name and a colour, nothing more.
import { personName } from "../../sharing/shareRecords";

export interface PresenceUser {
  name: string;
  color: string;
}

const PALETTE = ["--t-cat-teal", "--t-cat-amber", "--t-cat-sky", "--t-cat-rose", "--t-cat-violet", "--t-cat-plum"];
const FALLBACK = "rgb(74, 129, 118)";

export function seedIndex(seed: string, size: number): number {
  let h = 0;
  for (let i = 0; i < seed.length; i += 1) h = (Math.imul(h, 31) + seed.charCodeAt(i)) | 0;
  return Math.abs(h) % size;
}

export function presenceColor(seed: string): string {
  const variable = PALETTE[seedIndex(seed, PALETTE.length)];
  const value = getComputedStyle(document.documentElement).getPropertyValue(variable).trim();
  return value ? `rgb(${value.split(/\s+/).join(", ")})` : FALLBACK;
}

export function presenceUser(account: { displayName?: unknown; email?: unknown } | null | undefined): PresenceUser {
  const name = personName(account) || "You";
  const seed = typeof account?.email === "string" && account.email ? account.email : "you";
  return { name, color: presenceColor(seed) };
}

const SAFE_COLOR = /^(?:#[0-9a-f]{3,8}|rgba?\(\s*\d{1,3}\s*,\s*\d{1,3}\s*,\s*\d{1,3}\s*(?:,\s*[\d.]+\s*)?\))$/i;

/** A collaborator's presence as this window shows it: the name as text and only a plain colour. */
export function readPresence(user: unknown): PresenceUser | null {
  const raw = (typeof user === "object" && user !== null ? user : {}) as Record<string, unknown>;
  if (typeof raw.name !== "string") return null;
  const color = typeof raw.color === "string" && SAFE_COLOR.test(raw.color.trim()) ? raw.color.trim() : FALLBACK;
  return { name: raw.name.slice(0, 80), color };
}

/** The caret of another person, drawn from their checked presence. */
export function renderCollabCaret(user: Record<string, unknown>): HTMLElement {
  const presence = readPresence(user) ?? { name: "?", color: FALLBACK };
  const caret = document.createElement("span");
  caret.classList.add("collaboration-cursor__caret");
  caret.style.borderColor = presence.color;
  const label = document.createElement("div");
  label.classList.add("collaboration-cursor__label");
  label.style.backgroundColor = presence.color;
  label.textContent = presence.name;
  caret.append(label);
  return caret;
}

export function renderCollabSelection(user: Record<string, unknown>) {
  const presence = readPresence(user);
  return { nodeName: "span", class: "collaboration-cursor__selection", style: `background-color: ${presence?.color ?? FALLBACK}33` };
}
