// Building the request for AI-drafted cards and reading its reply.
import type { CardDraft } from "./cardText";

export type SourceMode = "topic" | "questions" | "material" | "file";
export const DEFAULT_COUNT = 12;
export const MAX_FILES = 4;
export const MAX_FILE_BYTES = 26_214_400;
export const ACCEPTED_FILES = "image/png,image/jpeg,image/webp,image/gif,.pdf,.docx,.txt,.md,.csv,.json";

export function clampCount(value: unknown): number {
  const number = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(number)) return DEFAULT_COUNT;
  return Math.min(50, Math.max(1, Math.round(number)));
}

export function questionLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

export interface PanelInput {
  mode: SourceMode;
  texts: Record<Exclude<SourceMode, "file">, string>;
  attachmentIds: string[];
  count: number;
  deck?: { name: string; description: string };
  includeDeck: boolean;
}

export function generationSource(input: PanelInput): Record<string, unknown> | null {
  if (input.mode === "file") return input.attachmentIds.length > 0 ? { kind: "file", attachmentIds: input.attachmentIds } : null;
  if (input.mode === "questions") {
    const items = questionLines(input.texts.questions);
    return items.length > 0 ? { kind: "questions", items } : null;
  }
  const text = input.texts[input.mode].trim();
  return text !== "" ? { kind: input.mode, text } : null;
}

export function generationRequest(input: PanelInput): Record<string, unknown> | null {
  const source = generationSource(input);
  if (!source) return null;
  const request: Record<string, unknown> = { source, includeDeck: input.includeDeck };
  if (input.mode !== "questions") request.count = clampCount(input.count);
  if (input.deck) request.deck = input.deck;
  return request;
}

export interface GenerationResult {
  cards: CardDraft[];
  deck?: { name: string; description: string };
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

export function readGenerationResult(value: unknown): GenerationResult {
  const raw = (value ?? {}) as Record<string, unknown>;
  const cards = (Array.isArray(raw.cards) ? raw.cards : []).map((item) => {
    const draft = (item ?? {}) as Record<string, unknown>;
    return {
      front: text(draft.front),
      back: text(draft.back),
      hint: text(draft.hint) || undefined,
      example: text(draft.example) || undefined,
    };
  });
  const deck = raw.deck && typeof raw.deck === "object" ? (raw.deck as Record<string, unknown>) : null;
  return { cards, deck: deck ? { name: text(deck.name), description: text(deck.description) } : undefined };
}

export function fileSizeText(bytes: number): string {
  if (bytes < 1_048_576) return `${Math.max(1, Math.round(bytes / 1024))}KB`;
  return `${(bytes / 1_048_576).toFixed(1)}MB`;
}
