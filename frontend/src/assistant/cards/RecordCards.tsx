// Cards that load their record once as they mount: a note, an automation, a deck.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import { requestPage } from "../../frame/navigation";
import { normalizeCard, normalizeDeck, type Card, type Deck } from "../../flashcards/flashcardRecords";
import { dueCount, resolveDeckConfig } from "../../flashcards/scheduler";
import type { Note } from "../../notes/noteRecord";
import { listNoteFolders, listNotes } from "../../notes/notesApi";
import { noteExcerpt, relativeNoteDate } from "../../notes/noteText";
import { useCopied } from "../views/useCopied";
import { positiveNumber } from "./cardContent";
import type { CardTag } from "./cardTags";
import { CardButton, CardSkeleton, MissingCard } from "./TaskCards";

type Loaded<T> = { state: "loading" } | { state: "done"; value: T | null };

/** Loads once per id; a failed load counts as missing. */
function useRecordOnce<T>(id: string | undefined, load: (id: string) => Promise<T | null>): Loaded<T> {
  const [loaded, setLoaded] = useState<Loaded<T>>({ state: "loading" });
  useEffect(() => {
    let current = true;
    setLoaded({ state: "loading" });
    const pending = id ? load(id).catch(() => null) : Promise.resolve(null);
    void pending.then((value) => current && setLoaded({ state: "done", value }));
    return () => {
      current = false;
    };
  }, [id]);
  return loaded;
}

async function loadNote(id: string): Promise<{ note: Note; notebook: string | null } | null> {
  const [notes, folders] = await Promise.all([listNotes(), listNoteFolders().catch(() => [])]);
  const note = notes.find((item) => item.id === id && !item.deletedAt);
  if (!note) return null;
  return { note, notebook: folders.find((folder) => folder.id === note.folderId)?.name ?? null };
}

function CopyLinkButton({ link }: { link: string }) {
  const [copied, copy] = useCopied();
  return <CardButton onClick={() => copy(link)}>{copied ? t("chat:actions.copied") : t("chat:cards.copyLink")}</CardButton>;
}

export function NoteCard({ card }: { card: CardTag }) {
  const loaded = useRecordOnce(card.attributes.id, loadNote);
  if (loaded.state === "loading") return <CardSkeleton />;
  if (!loaded.value) return <MissingCard title={card.attributes.title} fallback={t("chat:cards.noteGone")} />;
  const { note, notebook } = loaded.value;
  const excerpt = noteExcerpt(note.body, 120);
  return (
    <div className="chat-card chat-card--note" data-testid="chat-card-note">
      <div className="chat-card__label eyebrow">
        {card.attributes.label || t("chat:cards.noteLabel")} · {notebook ?? t("chat:cards.unfiled")}
      </div>
      <div className="chat-card__title">{note.title || t("chat:cards.untitledNote")}</div>
      <div className="chat-card__excerpt">{excerpt || t("chat:cards.emptyNote")}</div>
      <div className="chat-card__meta">
        {note.tags.slice(0, 2).map((tag) => (
          <span key={tag} className="chat-card__chip">
            #{tag}
          </span>
        ))}
        <span>{relativeNoteDate(note.updatedAt)}</span>
      </div>
      <div className="chat-card__buttons">
        <CardButton onClick={() => requestPage({ page: "notes", noteId: note.id })}>{t("chat:cards.openNote")}</CardButton>
        <CopyLinkButton link={`zintra://notes/${note.id}`} />
      </div>
    </div>
  );
}

async function loadAutomation(id: string): Promise<Record<string, unknown> | null> {
  const list = (await invoke("automations_list")) ?? [];
  return list.find((item) => item.id === id) ?? null;
}

const textField = (record: Record<string, unknown>, ...keys: string[]) =>
  keys.map((key) => record[key]).find((value): value is string => typeof value === "string" && value.trim() !== "");

export function AutomationCard({ card }: { card: CardTag }) {
  const loaded = useRecordOnce(card.attributes.id, loadAutomation);
  if (loaded.state === "loading") return <CardSkeleton />;
  if (!loaded.value) return <MissingCard title={card.attributes.title} fallback={t("chat:cards.automationGone")} />;
  const title = textField(loaded.value, "title", "name") ?? card.attributes.title ?? t("chat:cards.untitledAutomation");
  const id = card.attributes.id!;
  return (
    <div className="chat-card chat-card--automation" data-testid="chat-card-automation">
      <div className="chat-card__label eyebrow">{card.attributes.label || t("chat:cards.automationLabel")}</div>
      <div className="chat-card__title">{title}</div>
      <CardButton onClick={() => requestPage({ page: "automations", automationId: id })}>{t("chat:cards.openAutomation")}</CardButton>
    </div>
  );
}

async function loadDeck(id: string): Promise<{ deck: Deck; cards: Card[] } | null> {
  const [decks, cards] = await Promise.all([invoke("flashcard_decks_list"), invoke("flashcard_cards_list")]);
  const deck = (decks ?? []).map(normalizeDeck).find((item) => item.id === id && !item.archivedAt);
  if (!deck) return null;
  return { deck, cards: (cards ?? []).map(normalizeCard).filter((item) => item.deckId === id) };
}

export function DeckCard({ card }: { card: CardTag }) {
  const loaded = useRecordOnce(card.attributes.id, loadDeck);
  if (loaded.state === "loading") return <CardSkeleton />;
  if (!loaded.value) return <MissingCard title={card.attributes.name} fallback={t("chat:cards.deckGone")} />;
  const { deck, cards } = loaded.value;
  const fresh = positiveNumber(card.attributes.count);
  const due = dueCount(cards, Date.now(), resolveDeckConfig(deck.config));
  const open = (review: boolean) => requestPage({ page: "flashcards", deckId: deck.id, ...(review ? { deckReview: true } : {}) });
  return (
    <div className="chat-card chat-card--deck" data-testid="chat-card-deck">
      <div className="chat-card__label eyebrow">
        {fresh !== null ? t("chat:cards.newCards", { count: Math.floor(fresh) }) : t("chat:cards.deckLabel")} ·{" "}
        {t("chat:cards.cardCount", { count: cards.length })}
      </div>
      <div className="chat-card__title">{deck.name || card.attributes.name || t("chat:cards.untitledDeck")}</div>
      {deck.description && <div className="chat-card__excerpt">{deck.description}</div>}
      <div className="chat-card__meta">{due > 0 ? t("chat:cards.dueNow", { count: due }) : t("chat:cards.nothingDue")}</div>
      <div className="chat-card__buttons">
        <CardButton onClick={() => open(false)}>{t("chat:cards.openDeck")}</CardButton>
        {due > 0 && <CardButton onClick={() => open(true)}>{t("chat:cards.studyNow")}</CardButton>}
      </div>
    </div>
  );
}
