// The things that live elsewhere and are filed in projects (notes, decks,
// finance entries), read as far as a project's rows show them.
import { useEffect, useState } from "react";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import type { Card, Deck } from "../flashcards/flashcardRecords";
import { dueCount, resolveDeckConfig } from "../flashcards/scheduler";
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
  dueCount: number;
}

export interface Members {
  financeEntries: FinanceEntry[];
}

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

/** Decks not archived, with how many cards each has and how many are due at `now`. */
export function deckSummaries(decks: readonly Deck[], cards: readonly Card[], now: number): DeckSummary[] {
  const byDeck = new Map<string, Card[]>();
  for (const card of cards) byDeck.set(card.deckId, [...(byDeck.get(card.deckId) ?? []), card]);
  return decks
    .filter((deck) => deck.archivedAt === undefined)
    .map((deck) => {
      const own = byDeck.get(deck.id) ?? [];
      return { id: deck.id, name: deck.name, cardCount: own.length, dueCount: dueCount(own, now, resolveDeckConfig(deck.config)) };
    });
}

const orEmpty = <T>(promise: Promise<T>, fallback: T, label: string) =>
  promise.catch((error) => {
    console.warn(`[zintra] ${label} failed:`, error);
    return fallback;
  });

async function loadMembers(): Promise<Members> {
  return { financeEntries: await orEmpty(loadFinanceEntries(), [], "load finance") };
}

const WATCHED = ["finance"];

/** The members, loaded when the view opens and again when the native side says they changed. */
export function useMembers(): Members & { loaded: boolean; reload(): void } {
  const [state, setState] = useState<Members & { loaded: boolean }>({ financeEntries: [], loaded: false });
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
