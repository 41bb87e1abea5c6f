// The reference grammar the assistant reads at the head of a user message. It is
// part of the message text the assistant sees, so it is never translated.
import type { ChatReference } from "../../frame/referenceBus";

export type { ChatReference };

const CLOSE_EXCERPT = "</ref>";

function escapeAttribute(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/"/g, "&quot;");
}

function referenceBlock(reference: ChatReference): string {
  const id = escapeAttribute(reference.id);
  if (reference.type === "finance") return `<ref type="finance" kind="${escapeAttribute(reference.financeKind ?? "")}" id="${id}"/>`;
  if (reference.type !== "excerpt") return `<ref type="${reference.type}" id="${id}"/>`;
  const body = (reference.text ?? "")
    .split("\n")
    .map((line) => (line === CLOSE_EXCERPT ? ` ${line}` : line))
    .join("\n");
  return `<ref type="excerpt" note="${escapeAttribute(reference.noteId ?? "")}">\n${body}\n${CLOSE_EXCERPT}`;
}

export function referenceLines(references: ChatReference[]): string {
  return references.map(referenceBlock).join("\n");
}

/** The user's text with the reference lines prefixed, as the message stores it. */
export function withReferenceLines(text: string, references: ChatReference[]): string {
  return references.length > 0 ? `${referenceLines(references)}\n${text}` : text;
}

const SELF_CLOSING = /^<ref\s+type="(task|note|finance)"(\s+[\w-]+="[^"]*")*\s*\/>$/;
const EXCERPT_OPEN = /^<ref\s+type="excerpt"(\s+[\w-]+="[^"]*")*\s*>$/;

/** The text shown in the user's bubble: the leading reference lines removed. */
export function stripReferenceLines(text: string): string {
  const lines = text.split("\n");
  let index = 0;
  while (index < lines.length) {
    if (SELF_CLOSING.test(lines[index])) {
      index += 1;
      continue;
    }
    if (EXCERPT_OPEN.test(lines[index])) {
      const close = lines.indexOf(CLOSE_EXCERPT, index + 1);
      if (close < 0) break;
      index = close + 1;
      continue;
    }
    break;
  }
  return lines.slice(index).join("\n").replace(/^\n+/, "");
}

/** 32-bit FNV-1a over UTF-16 code units, in base 36. */
function fnv1a(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(36);
}

const EXCERPT_LABEL_MAX = 60;

/** A reference to text selected in a note: the same text of the same note gives the same id. */
export function excerptReference(noteId: string, text: string): ChatReference {
  const collapsed = text.replace(/\s+/g, " ").trim();
  const label = collapsed.length > EXCERPT_LABEL_MAX ? `${collapsed.slice(0, EXCERPT_LABEL_MAX - 1)}…` : collapsed;
  return { type: "excerpt", id: `${noteId}:${fnv1a(collapsed)}`, label, text, noteId };
}
