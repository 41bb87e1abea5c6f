// The flashcard collections of this window (decks, cards, deck folders), shared
// by the flashcards page and the widgets that show decks.
import { useCallback, useMemo } from "react";
import { CHANNELS } from "../bridge/changeChannel";
import { invoke } from "../bridge/commands";
import { collectionChannel, createCollectionStore, type CollectionRecord } from "../storage/collectionStore";
import { normalizeCard, normalizeDeck, normalizeFolder, type Card, type Deck, type FlashcardFolder } from "./flashcardRecords";

/**
 * The three collections share one cross-window event; each store only hears
 * announcements from stores of its own kind (their source names the kind).
 */
function flashcardChannel<T>(label: string, normalize: (record: T) => T) {
  const channel = collectionChannel<T>(
    { name: `flashcards-${label}`, local: `${CHANNELS.flashcards.local}:${label}`, crossWindow: CHANNELS.flashcards.crossWindow },
    normalize,
  );
  const prefix = `${label}s-store-`;
  return {
    emitChanged: channel.emitChanged,
    onChanged: (handler: Parameters<typeof channel.onChanged>[0]) =>
      channel.onChanged((announcement) => {
        if (announcement.source.startsWith(prefix)) handler(announcement);
      }),
  };
}

/** Every save carries the time it was sent. */
const stamped = <T extends CollectionRecord>(record: T): T => ({ ...record, updatedAt: Date.now() });

const useDeckCollection = createCollectionStore<Deck>({
  collection: "flashcardDecks",
  label: "flashcard-deck",
  list: async () => ((await invoke("flashcard_decks_list")) ?? []).map(normalizeDeck),
  save: (deck) => invoke("flashcard_deck_save", { deck: { ...stamped(deck) } }),
  remove: (id) => invoke("flashcard_deck_delete", { id }),
  make: (partial) => normalizeDeck(partial),
  normalize: normalizeDeck,
  ...flashcardChannel<Deck>("flashcard-deck", normalizeDeck),
});

const useCardCollection = createCollectionStore<Card>({
  collection: "flashcardCards",
  label: "flashcard-card",
  list: async () => ((await invoke("flashcard_cards_list")) ?? []).map(normalizeCard),
  save: (card) => invoke("flashcard_card_save", { card: { ...stamped(card) } }),
  remove: (id) => invoke("flashcard_card_delete", { id }),
  make: (partial) => normalizeCard(partial),
  normalize: normalizeCard,
  ...flashcardChannel<Card>("flashcard-card", normalizeCard),
});

const useFolderCollection = createCollectionStore<FlashcardFolder>({
  collection: "flashcardFolders",
  label: "flashcard-folder",
  list: async () => ((await invoke("flashcard_folders_list")) ?? []).map(normalizeFolder),
  save: (folder) => invoke("flashcard_folder_save", { folder: { ...stamped(folder) } }),
  remove: (id) => invoke("flashcard_folder_delete", { id }),
  make: (partial) => normalizeFolder(partial),
  normalize: normalizeFolder,
  ...flashcardChannel<FlashcardFolder>("flashcard-folder", normalizeFolder),
});

export function useFlashcards() {
  const decks = useDeckCollection();
  const cards = useCardCollection();
  const shelves = useFolderCollection();
  const deckStore = useDeckCollection.store;
  const cardStore = useCardCollection.store;
  const folderStore = useFolderCollection.store;

  const saveNow = useCallback(<T extends CollectionRecord>(store: typeof deckStore | typeof cardStore | typeof folderStore, record: T) => {
    const typed = store as unknown as {
      getState(): { items: T[] };
      create(record: T): T;
      update(id: string, change: (record: T) => T): void;
      flushSave(record: T): Promise<void>;
    };
    if (!typed.getState().items.some((item) => item.id === record.id)) {
      typed.create(record);
      return Promise.resolve();
    }
    typed.update(record.id, () => record);
    const stored = typed.getState().items.find((item) => item.id === record.id) ?? record;
    return typed.flushSave(stored);
  }, []);

  const removeDeck = useCallback(
    (id: string) => {
      const cardIds = cardStore
        .getState()
        .items.filter((card) => card.deckId === id)
        .map((card) => card.id);
      deckStore.remove(id);
      for (const cardId of cardIds) cardStore.remove(cardId);
    },
    [deckStore, cardStore],
  );

  const removeShelf = useCallback(
    async (id: string) => {
      const removed = folderStore.getState().items.find((folder) => folder.id === id);
      const parent = removed?.parentId;
      const movedFolders = folderStore
        .getState()
        .items.filter((folder) => folder.parentId === id)
        .map((folder) => ({ ...folder, parentId: parent }));
      const movedDecks = deckStore
        .getState()
        .items.filter((deck) => deck.folderId === id)
        .map((deck) => ({ ...deck, folderId: parent }));
      await Promise.allSettled([
        ...movedFolders.map((folder) => saveNow(folderStore, folder)),
        ...movedDecks.map((deck) => saveNow(deckStore, deck)),
      ]);
      folderStore.remove(id);
    },
    [folderStore, deckStore, saveNow],
  );

  return useMemo(
    () => ({
      decks: decks.items,
      cards: cards.items,
      shelves: shelves.items,
      loaded: decks.loaded && cards.loaded && shelves.loaded,
      createDeck: (deck: Deck) => saveNow(deckStore, deck),
      updateDeck: (deck: Deck) => saveNow(deckStore, deck),
      removeDeck,
      createCards: (list: Card[]) => Promise.all(list.map((card) => saveNow(cardStore, card))).then(() => undefined),
      updateCard: (card: Card) => saveNow(cardStore, card),
      removeCard: (id: string) => cardStore.remove(id),
      saveShelfFolder: (folder: FlashcardFolder) => saveNow(folderStore, folder),
      removeShelf,
    }),
    [decks, cards, shelves, saveNow, removeDeck, removeShelf, deckStore, cardStore, folderStore],
  );
}

export type FlashcardsApi = ReturnType<typeof useFlashcards>;
