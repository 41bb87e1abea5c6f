// The things that live elsewhere and are filed in projects (notes, decks,
// finance entries), read as far as a project's rows show them.
import { useMemo } from "react";
import { useFinance } from "../finance/financeStore";
import type { Card, Deck } from "../flashcards/flashcardRecords";
import { dueCount, resolveDeckConfig } from "../flashcards/scheduler";
import type { Note } from "../notes/noteRecord";
import { projectFinanceEntry, type FinanceEntry } from "./financeEntries";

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

/** The finance entries, from the window's finance document: an entry saved here shows at once. */
export function useMembers(): Members & { loaded: boolean } {
  const { entries, loaded } = useFinance();
  const financeEntries = useMemo(() => entries.map(projectFinanceEntry), [entries]);
  return { financeEntries, loaded };
}
