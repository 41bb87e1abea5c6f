// Cards with a status filter and a search, drawn thirty at a time.
import { useMemo, useState } from "react";
import { t } from "../../appearance/i18n";
import { useContextMenu, type ContextMenuItem } from "../../widgets/ContextMenu";
import { PillTabs } from "../../widgets/PillTabs";
import { SearchInput } from "../../widgets/SearchInput";
import { cardPlainText } from "../cardText";
import type { Card } from "../flashcardRecords";
import { cardBucket, dueLabel, scheduleKey } from "../scheduler";

type StatusFilter = "all" | "due" | "learning" | "new";
const PAGE = 30;

export function filterCards(cards: readonly Card[], status: StatusFilter, search: string, now: number): Card[] {
  const needle = search.trim().toLowerCase();
  return cards
    .filter((card) => {
      if (status === "due" && cardBucket(card, now) !== "due") return false;
      if (status === "learning" && card.state !== "learning") return false;
      if (status === "new" && card.state !== "new") return false;
      if (!needle) return true;
      return (
        cardPlainText(card.front).toLowerCase().includes(needle) ||
        cardPlainText(card.back).toLowerCase().includes(needle) ||
        (card.extra?.tags ?? []).some((tag) => tag.toLowerCase().includes(needle))
      );
    })
    .sort((a, b) => scheduleKey(a, true) - scheduleKey(b, true));
}

interface Props {
  cards: readonly Card[];
  now: number;
  onEdit(card: Card): void;
  onDelete?(card: Card): void;
  extraText?(card: Card): string;
  emptyText: string;
  actions?: React.ReactNode;
}

function CardRow({ card, now, onEdit, onDelete, extraText }: Omit<Props, "cards" | "emptyText" | "actions"> & { card: Card }) {
  const front = cardPlainText(card.front);
  const bucket = cardBucket(card, now);
  const menu = useContextMenu({
    contextMenuTitle: front || t("flashcards:list.card"),
    getContextMenuItems: (): ContextMenuItem[] => [
      { id: "edit", label: t("flashcards:list.editCard"), onSelect: () => onEdit(card) },
      ...(onDelete
        ? ([
            { id: "sep", type: "separator" },
            { id: "remove", label: t("flashcards:list.removeCard"), danger: true, onSelect: () => onDelete(card) },
          ] as ContextMenuItem[])
        : []),
    ],
  });
  return (
    <li>
      <button type="button" className="card-row" onClick={() => onEdit(card)} data-testid="card-row" {...menu}>
        <span className="card-row__front">{front}</span>
        <span className="card-row__back">{cardPlainText(card.back)}</span>
        {extraText && <span className="card-row__extra">{extraText(card)}</span>}
        <span className={`card-row__bucket card-row__bucket--${bucket}`}>{t(`flashcards:list.bucket.${bucket}`)}</span>
        <span className="card-row__due">{dueLabel(card, now)}</span>
      </button>
    </li>
  );
}

export function CardList({ cards, now, onEdit, onDelete, extraText, emptyText, actions }: Props) {
  const [status, setStatus] = useState<StatusFilter>("all");
  const [search, setSearch] = useState("");
  const [shown, setShown] = useState(PAGE);
  const matching = useMemo(() => filterCards(cards, status, search, now), [cards, status, search, now]);
  return (
    <div className="card-list">
      <div className="card-list__controls">
        <SearchInput value={search} onChange={setSearch} placeholder={t("flashcards:list.search", { count: cards.length })} />
        <PillTabs
          value={status}
          onChange={setStatus}
          ariaLabel={t("flashcards:list.status")}
          options={(["all", "due", "learning", "new"] as const).map((value) => ({ value, label: t(`flashcards:list.${value}`) }))}
        />
        {actions}
      </div>
      {matching.length === 0 ? (
        <p className="flashcards-empty">{emptyText}</p>
      ) : (
        <ul className="card-list__rows" data-arrows="vertical">
          {matching.slice(0, shown).map((card) => (
            <CardRow key={card.id} card={card} now={now} onEdit={onEdit} onDelete={onDelete} extraText={extraText} />
          ))}
        </ul>
      )}
      {matching.length > shown && (
        <button type="button" className="card-list__more" onClick={() => setShown((count) => count + PAGE)}>
          {t("flashcards:list.loadMore")}
        </button>
      )}
      {matching.length > 0 && (
        <div className="card-list__footer">
          {t("flashcards:list.showing", { shown: Math.min(shown, matching.length), count: matching.length })}
        </div>
      )}
    </div>
  );
}
