// The flashcards page: the deck overview (decks, browse, stats), one deck's
// browser, and study or practice sessions, with the sheets and the card editor.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { formatDate, formatNumber } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import type { PageProps } from "../../frame/pageTypes";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { IconButton } from "../../widgets/IconButton";
import { Icon } from "../../widgets/icons";
import { PillTabs } from "../../widgets/PillTabs";
import { buildDeckTree, flattenFolders } from "../deckTree";
import type { Card, Deck, FlashcardFolder } from "../flashcardRecords";
import { useFlashcards } from "../flashcardStore";
import { deckStats, practiceOrder, resolveDeckConfig, reviewQueue, type SchedulerConfig } from "../scheduler";
import { CardEditor } from "./CardEditor";
import { CardList } from "./CardList";
import { DeckBadge } from "./DeckBadge";
import { DeckOverview, type OverviewActions } from "./DeckOverview";
import { LearningStats } from "./LearningStats";
import { isEditableTarget, ReviewSession } from "./ReviewSession";
import { DeckSheet, FolderSheet } from "./Sheets";
import "./flashcards.css";
import { useNow } from "../../widgets/useNow";

type Mode =
  { kind: "overview" } | { kind: "browser"; deckId: string } | { kind: "review"; queue: Card[]; practice: boolean; sessionId: number };
type OverviewTab = "decks" | "browse" | "stats";
type Editor =
  | { kind: "deck"; deck: Deck | null }
  | { kind: "folder"; folder: FlashcardFolder | null; parentId?: string }
  | { kind: "card"; card: Card | null; deckId: string }
  | null;
type Confirm = { title: string; message: string; label: string; run(): void } | null;

export default function FlashcardsPage({ context }: PageProps) {
  const store = useFlashcards();
  const { decks, cards, shelves, loaded } = store;
  const now = useNow();
  const [mode, setMode] = useState<Mode>({ kind: "overview" });
  const [tab, setTab] = useState<OverviewTab>("decks");
  const [browserTab, setBrowserTab] = useState<"cards" | "stats">("cards");
  const [editor, setEditor] = useState<Editor>(null);
  const [confirm, setConfirm] = useState<Confirm>(null);
  const sessions = useRef(0);

  const deckById = useMemo(() => new Map(decks.map((deck) => [deck.id, deck])), [decks]);
  const cardsByDeck = useMemo(() => {
    const map = new Map<string, Card[]>();
    for (const card of cards) map.set(card.deckId, [...(map.get(card.deckId) ?? []), card]);
    return map;
  }, [cards]);
  const cardById = useMemo(() => new Map(cards.map((card) => [card.id, card])), [cards]);
  const tree = useMemo(() => buildDeckTree(shelves, decks), [shelves, decks]);
  const flatFolders = useMemo(() => flattenFolders(tree.roots), [tree]);
  const activeDecks = decks.filter((deck) => deck.archivedAt === undefined);
  const configOf = useCallback((card: Card): SchedulerConfig => resolveDeckConfig(deckById.get(card.deckId)?.config), [deckById]);
  const statsOf = useCallback(
    (deck: Deck) => deckStats(cardsByDeck.get(deck.id) ?? [], now, resolveDeckConfig(deck.config)),
    [cardsByDeck, now],
  );

  const startSession = useCallback(
    (deck: Deck, practice: boolean) => {
      const deckCards = cardsByDeck.get(deck.id) ?? [];
      const queue = practice ? practiceOrder(deckCards) : reviewQueue(deckCards, Date.now(), resolveDeckConfig(deck.config));
      if (queue.length === 0) return;
      sessions.current += 1;
      setMode({ kind: "review", queue, practice, sessionId: sessions.current });
    },
    [cardsByDeck],
  );

  // A deep link opens its deck (and its study session) once the decks are in.
  const linked = useRef("");
  const initialDeckId = context.deckId;
  const initialReview = context.deckReview === "1";
  useEffect(() => {
    if (!loaded || !initialDeckId) return;
    const key = `${initialDeckId}:${initialReview}`;
    if (linked.current === key) return;
    linked.current = key;
    const deck = deckById.get(initialDeckId);
    if (!deck) return;
    const queue = reviewQueue(cardsByDeck.get(deck.id) ?? [], Date.now(), resolveDeckConfig(deck.config));
    if (initialReview && queue.length > 0) startSession(deck, false);
    else setMode({ kind: "browser", deckId: deck.id });
  }, [loaded, initialDeckId, initialReview, deckById, cardsByDeck, startSession]);

  useEffect(() => {
    if (mode.kind === "browser" && loaded && !deckById.has(mode.deckId)) setMode({ kind: "overview" });
  }, [mode, loaded, deckById]);

  const openDeck = mode.kind === "browser" ? deckById.get(mode.deckId) : undefined;

  // Control+N opens a new card in a deck's browser.
  useEffect(() => {
    if (!openDeck || editor) return;
    const onKey = (event: KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && (event.key === "n" || event.key === "N") && !isEditableTarget(event.target)) {
        event.preventDefault();
        event.stopPropagation();
        setEditor({ kind: "card", card: null, deckId: openDeck.id });
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [openDeck, editor]);

  const countText = (count: number, key: string) => t(key, { count });
  const actions: OverviewActions = {
    statsOf,
    folders: shelves,
    openDeck: (deck) => (setBrowserTab("cards"), setMode({ kind: "browser", deckId: deck.id })),
    editDeck: (deck) => setEditor({ kind: "deck", deck }),
    moveDeck: (deck, folderId) => void store.updateDeck({ ...deck, folderId, updatedAt: Date.now() }),
    askRemoveDeck: (deck) =>
      setConfirm({
        title: t("flashcards:tree.removeDeckTitle", { name: deck.name }),
        message: t("flashcards:tree.removeDeckMessage", {
          what: countText((cardsByDeck.get(deck.id) ?? []).length, "flashcards:tree.cards"),
        }),
        label: t("flashcards:tree.removeDeck"),
        run: () => store.removeDeck(deck.id),
      }),
    editFolder: (folder) => setEditor({ kind: "folder", folder }),
    newFolder: (parentId) => setEditor({ kind: "folder", folder: null, parentId }),
    askRemoveFolder: (folder, deckCount) =>
      setConfirm({
        title: t("flashcards:tree.removeFolderTitle", { name: folder.name }),
        message: t("flashcards:tree.removeFolderMessage", { what: countText(deckCount, "flashcards:tree.deckWord") }),
        label: t("flashcards:tree.removeFolder"),
        run: () => void store.removeShelf(folder.id),
      }),
  };

  const backToOverview = useCallback(() => setMode({ kind: "overview" }), []);
  const editCard = useCallback((card: Card) => setEditor({ kind: "card", card, deckId: card.deckId }), []);
  const latest = useCallback((card: Card) => cardById.get(card.id) ?? card, [cardById]);
  const persist = useCallback((card: Card) => void store.updateCard(card), [store]);

  const editorDeck = editor?.kind === "card" ? (deckById.get(editor.deckId) ?? openDeck ?? activeDecks[0]) : undefined;

  let body;
  if (!loaded) body = <p className="flashcards-empty">{t("flashcards:page.loading")}</p>;
  else if (mode.kind === "review") {
    body = (
      <ReviewSession
        key={mode.sessionId}
        queue={mode.queue}
        practice={mode.practice}
        now={now}
        configOf={configOf}
        deckName={(id) => deckById.get(id)?.name ?? t("flashcards:session.unknownDeck")}
        persist={persist}
        onEnd={backToOverview}
        onEdit={editCard}
        current={latest}
      />
    );
  } else if (openDeck) {
    const deckCards = cardsByDeck.get(openDeck.id) ?? [];
    const stats = statsOf(openDeck);
    const practice = stats.due === 0;
    body = (
      <div className="deck-browser" data-testid="deck-browser">
        <button type="button" className="link-button deck-browser__back" onClick={backToOverview}>
          ← {t("flashcards:browser.back")}
        </button>
        <header className="deck-browser__header">
          <DeckBadge icon={openDeck.icon} accent={openDeck.accent} size="large" />
          <div className="deck-browser__titles">
            <h2>{openDeck.name}</h2>
            <p className="eyebrow">
              {t("flashcards:browser.cardsCaps", { count: stats.total })}
              {stats.retention !== null && t("flashcards:browser.retentionCaps", { p: Math.round(stats.retention * 100) })}
              {t("flashcards:browser.since", {
                date: formatDate(openDeck.createdAt, { day: "numeric", month: "short", year: "numeric" }).toUpperCase(),
              })}
            </p>
          </div>
          <button
            type="button"
            className="button button--primary"
            disabled={stats.total === 0}
            aria-label={practice ? t("flashcards:browser.practiceLabel") : t("flashcards:browser.dueLabel", { count: stats.due })}
            data-testid="deck-start"
            onClick={() => startSession(openDeck, practice)}
          >
            {t(practice ? "flashcards:browser.practice" : "flashcards:browser.start")}
          </button>
          <IconButton title={t("flashcards:browser.settings")} onClick={() => setEditor({ kind: "deck", deck: openDeck })}>
            <Icon name="settings" />
          </IconButton>
        </header>
        <PillTabs
          value={browserTab}
          onChange={setBrowserTab}
          ariaLabel={t("flashcards:browser.tabs")}
          options={[
            { value: "cards", label: t("flashcards:browser.cards") },
            { value: "stats", label: t("flashcards:browser.stats") },
          ]}
        />
        {browserTab === "cards" ? (
          <CardList
            cards={deckCards}
            now={now}
            onEdit={editCard}
            onDelete={(card) => store.removeCard(card.id)}
            emptyText={t("flashcards:browser.noMatch")}
            actions={
              <button
                type="button"
                className="button button--primary"
                data-testid="add-card"
                onClick={() => setEditor({ kind: "card", card: null, deckId: openDeck.id })}
              >
                {t("flashcards:browser.addCard")}
              </button>
            }
          />
        ) : (
          <LearningStats cards={deckCards} now={now} scope={t("flashcards:browser.scope", { name: openDeck.name, count: stats.due })} />
        )}
      </div>
    );
  } else {
    body = (
      <>
        <PillTabs
          value={tab}
          onChange={setTab}
          ariaLabel={t("flashcards:page.tabs")}
          options={(["decks", "browse", "stats"] as const).map((value) => ({ value, label: t(`flashcards:page.${value}`) }))}
        />
        {tab === "decks" && <DeckOverview tree={tree} actions={actions} onNewDeck={() => setEditor({ kind: "deck", deck: null })} />}
        {tab === "browse" && (
          <CardList
            cards={cards}
            now={now}
            onEdit={editCard}
            onDelete={(card) => store.removeCard(card.id)}
            extraText={(card) => (deckById.get(card.deckId)?.name ?? "").toUpperCase()}
            emptyText={t("flashcards:list.noMatch")}
          />
        )}
        {tab === "stats" && <OverviewStats decks={activeDecks} cards={cards} cardsByDeck={cardsByDeck} now={now} statsOf={statsOf} />}
      </>
    );
  }

  return (
    <div className="page flashcards-page" data-testid="page-flashcards" data-loaded={loaded}>
      {mode.kind !== "review" && (
        <header className="flashcards-page__header" data-region data-arrows="horizontal">
          <div>
            <div className="eyebrow">{t("flashcards:page.eyebrow")}</div>
            <h1>{t("flashcards:page.heading")}</h1>
          </div>
          <button
            type="button"
            className="button button--primary"
            data-testid="new-deck"
            onClick={() => setEditor({ kind: "deck", deck: null })}
          >
            {t("flashcards:page.newDeck")}
          </button>
        </header>
      )}
      {body}
      {editor?.kind === "deck" && (
        <DeckSheet
          deck={editor.deck}
          folders={flatFolders}
          onClose={() => setEditor(null)}
          onSave={(deck) => void store.updateDeck(deck)}
          onDelete={(id) => {
            store.removeDeck(id);
            if (mode.kind === "browser" && mode.deckId === id) setMode({ kind: "overview" });
          }}
          onCreateWithCards={(deck, list) => void store.createDeck(deck).then(() => store.createCards(list))}
        />
      )}
      {editor?.kind === "folder" && (
        <FolderSheet
          folder={editor.folder}
          parentId={editor.parentId}
          folders={editor.folder ? flattenFolders(tree.roots, editor.folder.id) : flatFolders}
          onClose={() => setEditor(null)}
          onSave={(folder) => void store.saveShelfFolder(folder)}
          onDelete={(id) => void store.removeShelf(id)}
        />
      )}
      {editor?.kind === "card" && editorDeck && (
        <CardEditor
          card={editor.card}
          deckId={editorDeck.id}
          deckName={editorDeck.name}
          deckDescription={editorDeck.description}
          onClose={() => setEditor(null)}
          onSave={(card) => void store.updateCard(card)}
          onDelete={(id) => store.removeCard(id)}
          onCreateMany={(list) => void store.createCards(list)}
        />
      )}
      <ConfirmDialog
        open={confirm !== null}
        title={confirm?.title ?? ""}
        message={confirm?.message}
        confirmLabel={confirm?.label}
        onCancel={() => setConfirm(null)}
        onConfirm={() => {
          confirm?.run();
          setConfirm(null);
        }}
      />
    </div>
  );
}

function OverviewStats({
  decks,
  cards,
  cardsByDeck,
  now,
  statsOf,
}: {
  decks: Deck[];
  cards: Card[];
  cardsByDeck: Map<string, Card[]>;
  now: number;
  statsOf(deck: Deck): ReturnType<typeof deckStats>;
}) {
  if (decks.length === 0) return <p className="flashcards-empty">{t("flashcards:stats.noDecks")}</p>;
  return (
    <>
      <LearningStats cards={cards} now={now} scope={t("flashcards:stats.across", { count: decks.length })} />
      <ul className="deck-stats-table">
        {decks.map((deck) => {
          const deckCards = cardsByDeck.get(deck.id) ?? [];
          const reviews = deckCards.reduce((sum, card) => sum + (card.history?.length ?? 0), 0);
          const mature = deckCards.filter((card) => card.state !== "new" && card.intervalDays >= 21).length;
          const retention = statsOf(deck).retention;
          return (
            <li key={deck.id}>
              <DeckBadge icon={deck.icon} accent={deck.accent} size="small" />
              <span className="deck-stats-table__name">{deck.name}</span>
              <span className="deck-stats-table__line">
                {t("flashcards:stats.deckLine", { total: deckCards.length, reviews: formatNumber(reviews), mature })}
              </span>
              <span className="deck-stats-table__bar">
                <span className="tone-bg-sage" style={{ width: `${deckCards.length ? (mature / deckCards.length) * 100 : 0}%` }} />
              </span>
              <span>{retention !== null ? `${Math.round(retention * 100)}%` : "—"}</span>
            </li>
          );
        })}
      </ul>
    </>
  );
}
