// The things that live elsewhere and are filed in projects (decks with their
// card counts, finance entries), read as far as a project's rows show them.
import { useEffect, useState } from "react";
import { invoke } from "../bridge/commands";
import type { JsonRecord } from "../bridge/commandTable";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import type { Note } from "../notes/noteRecord";
import { loadFinanceEntries, type FinanceEntry } from "./financeEntries";

export interface NoteSummary {
  id: string;
  title: string;
  excerpt: string;
  updatedAt: number;
}

export interface DeckSummary {
  id: string;
  name: string;
  cardCount: number;
}

export interface Members {
  decks: DeckSummary[];
  financeEntries: FinanceEntry[];
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const list = (value: unknown): JsonRecord[] =>
  Array.isArray(value) ? value.filter((entry) => typeof entry === "object" && entry !== null) : [];

/** Live notes as a project's note cards show them. */
export function noteSummaries(notes: readonly Note[]): NoteSummary[] {
  return notes
    .filter((note) => note.deletedAt == null)
    .map((note) => ({
      id: note.id,
      title: note.title.trim(),
      excerpt: note.body.replace(/\s+/g, " ").trim().slice(0, 240),
      updatedAt: note.updatedAt,
    }));
}

export function readDecks(decks: unknown, cards: unknown): DeckSummary[] {
  const counts = new Map<string, number>();
  for (const card of list(cards)) counts.set(text(card.deckId), (counts.get(text(card.deckId)) ?? 0) + 1);
  return list(decks)
    .filter((deck) => text(deck.id) !== "" && deck.archivedAt == null)
    .map((deck) => ({ id: text(deck.id), name: text(deck.name), cardCount: counts.get(text(deck.id)) ?? 0 }));
}

const orEmpty = <T>(promise: Promise<T>, fallback: T, label: string) =>
  promise.catch((error) => {
    console.warn(`[zintra] ${label} failed:`, error);
    return fallback;
  });

async function loadMembers(): Promise<Members> {
  const [decks, cards, financeEntries] = await Promise.all([
    orEmpty(invoke("flashcard_decks_list"), [], "list decks"),
    orEmpty(invoke("flashcard_cards_list"), [], "list cards"),
    orEmpty(loadFinanceEntries(), [], "load finance"),
  ]);
  return { decks: readDecks(decks, cards), financeEntries };
}

const WATCHED = ["flashcardDecks", "flashcardCards", "finance"];

/** The members, loaded when the view opens and again when the native side says they changed. */
export function useMembers(): Members & { loaded: boolean; reload(): void } {
  const [state, setState] = useState<Members & { loaded: boolean }>({ decks: [], financeEntries: [], loaded: false });
  const [generation, setGeneration] = useState(0);
  useEffect(() => {
    let live = true;
    void loadMembers().then((members) => live && setState({ ...members, loaded: true }));
    return () => {
      live = false;
    };
  }, [generation]);
  useEffect(() => onWorkspaceChanged(WATCHED, () => setGeneration((value) => value + 1)), []);
  return { ...state, reload: () => setGeneration((value) => value + 1) };
}
