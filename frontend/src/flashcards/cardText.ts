// Card sides are HTML; these helpers read their plain text and turn AI drafts
// into sides without ever trusting markup they did not write themselves.
import { newCard, type Card, type CardExtra } from "./flashcardRecords";

const ENTITIES: Record<string, string> = {
  "&nbsp;": " ",
  "&amp;": "&",
  "&lt;": "<",
  "&gt;": ">",
  "&quot;": '"',
  "&#39;": "'",
};

export function cardPlainText(html: string | undefined): string {
  if (!html) return "";
  return html
    .replace(/<img\b[^>]*>/gi, " ")
    .replace(/<[^>]*>/g, " ")
    .replace(/&(nbsp|amp|lt|gt|quot|#39);/gi, (entity) => ENTITIES[entity.toLowerCase()] ?? entity)
    .replace(/\s+/g, " ")
    .trim();
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** A drafted side: HTML when it starts like an element, else escaped text in a paragraph. */
export function draftSide(text: string): string {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  if (/^<[a-z]/i.test(trimmed)) return trimmed;
  return `<p>${escapeHtml(trimmed)}</p>`;
}

export interface CardDraft {
  front: string;
  back: string;
  hint?: string;
  example?: string;
}

export function draftToCard(deckId: string, draft: CardDraft): Card {
  const hint = draft.hint?.trim();
  const example = draft.example?.trim();
  const extra: CardExtra = {};
  if (hint) extra.hint = hint;
  if (example) extra.example = example;
  return newCard({
    deckId,
    front: draftSide(draft.front),
    back: draftSide(draft.back),
    extra: Object.keys(extra).length > 0 ? extra : undefined,
  });
}
