// The Today widget of flashcards: the cards due now, the retention, a stack
// as deep as the pile waiting, the decks with the most due, and the week ahead.
import { localeTag, t } from "../../appearance/i18n";
import { requestPage } from "../../frame/navigation";
import type { WidgetSize } from "../../today/boardLayout";
import { useNow } from "../../widgets/useNow";
import { classNames } from "../../widgets/classNames";
import { WeekBarChart } from "../../widgets/WeekBarChart";
import type { Card, Deck } from "../flashcardRecords";
import { useFlashcards } from "../flashcardStore";
import { addDays, upcomingDue } from "../learningStats";
import { dueCount, resolveDeckConfig, retentionOf } from "../scheduler";
import "./flashcardsWidget.css";

const DECKS_LISTED: Record<WidgetSize, number> = { small: 0, medium: 0, large: 4, full: 4 };
const WEEK_DAYS = 7;

export interface DeckDue {
  deck: Deck;
  due: number;
}

/** Every deck not archived with its cards due now, the most due first. */
export function decksByDue(decks: readonly Deck[], cards: readonly Card[], now: number): DeckDue[] {
  const byDeck = new Map<string, Card[]>();
  for (const card of cards) byDeck.set(card.deckId, [...(byDeck.get(card.deckId) ?? []), card]);
  return decks
    .filter((deck) => deck.archivedAt === undefined)
    .map((deck) => ({ deck, due: dueCount(byDeck.get(deck.id) ?? [], now, resolveDeckConfig(deck.config)) }))
    .sort((a, b) => b.due - a.due);
}

/** How many cards the stack picture shows: one when nothing is due, four from twenty. */
export function stackDepth(due: number): number {
  if (due === 0) return 1;
  if (due < 5) return 2;
  return due < 20 ? 3 : 4;
}

function WeekBars({ cards, now }: { cards: readonly Card[]; now: number }) {
  const counts = upcomingDue(cards, now, WEEK_DAYS);
  const most = Math.max(1, ...counts);
  const weekday = new Intl.DateTimeFormat(localeTag(), { weekday: "narrow" });
  return (
    <WeekBarChart
      className="flashcards-widget__bars"
      ariaLabel={t("flashcards:todayWidget.week")}
      days={counts.map((count, index) => ({
        key: String(index),
        title: t("flashcards:todayWidget.dueOnDay", { count }),
        label: weekday.format(addDays(now, index)),
        share: count / most,
      }))}
    />
  );
}

export function FlashcardsWidget({ size }: { size: WidgetSize }) {
  const { decks, cards, loaded } = useFlashcards();
  const now = useNow();
  if (!loaded) return <p className="w-empty">{t("flashcards:page.loading")}</p>;
  const active = decksByDue(decks, cards, now);
  if (active.length === 0) return <p className="w-empty">{t("flashcards:todayWidget.noDecks")}</p>;
  const activeIds = new Set(active.map((entry) => entry.deck.id));
  const activeCards = cards.filter((card) => activeIds.has(card.deckId));
  const due = active.reduce((sum, entry) => sum + entry.due, 0);
  const retention = retentionOf(activeCards);
  const roomy = size !== "small";
  const listed = active.slice(0, DECKS_LISTED[size]);
  return (
    <div className="w-body flashcards-widget" data-testid="flashcards-widget">
      <div className="w-body--row">
        <div className={classNames("w-figure", due === 0 && "w-figure--calm")}>
          <span className="w-figure__value">{due}</span>
          <span className="w-figure__label caption">
            {t("flashcards:todayWidget.dueNow", { count: due })}
            {roomy && retention !== null && ` · ${t("flashcards:todayWidget.retention", { p: Math.round(retention * 100) })}`}
          </span>
        </div>
        <span className={`flashcards-widget__stack flashcards-widget__stack--${stackDepth(due)}`} aria-hidden="true">
          {Array.from({ length: stackDepth(due) }, (_, index) => (
            <span key={index} />
          ))}
        </span>
      </div>
      {listed.length > 0 && (
        <ul className="flashcards-widget__decks">
          {listed.map(({ deck, due: deckDue }) => (
            <li key={deck.id}>
              <button type="button" onClick={() => requestPage({ page: "flashcards", deckId: deck.id })}>
                <span className="flashcards-widget__deck-name">{deck.name || t("flashcards:todayWidget.untitledDeck")}</span>
                <span className={classNames("flashcards-widget__deck-due", deckDue === 0 && "is-clear")}>
                  {deckDue > 0 ? t("flashcards:todayWidget.deckDue", { count: deckDue }) : t("flashcards:todayWidget.clear")}
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {roomy && <WeekBars cards={activeCards} now={now} />}
    </div>
  );
}
