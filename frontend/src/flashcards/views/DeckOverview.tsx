// The deck tree: folders (nested, foldable) with their decks, then the decks
// outside any folder.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { useContextMenu, type ContextMenuItem } from "../../widgets/ContextMenu";
import { ChevronIcon } from "../../widgets/icons";
import { subtreeDecks, type DeckTree, type FolderNode } from "../deckTree";
import type { Deck, FlashcardFolder } from "../flashcardRecords";
import { progressTone, weekdayLabel, type DeckStats } from "../scheduler";
import { DeckBadge } from "./DeckBadge";

export interface OverviewActions {
  statsOf(deck: Deck): DeckStats;
  folders: FlashcardFolder[];
  openDeck(deck: Deck): void;
  editDeck(deck: Deck): void;
  moveDeck(deck: Deck, folderId: string | undefined): void;
  askRemoveDeck(deck: Deck): void;
  editFolder(folder: FlashcardFolder): void;
  newFolder(parentId?: string): void;
  askRemoveFolder(folder: FlashcardFolder, deckCount: number): void;
}

function DeckRow({ deck, actions }: { deck: Deck; actions: OverviewActions }) {
  const stats = actions.statsOf(deck);
  const settledShare = stats.total ? stats.settled / stats.total : 0;
  const moveItems: ContextMenuItem[] = [
    ...(deck.folderId ? [{ id: "out", label: t("flashcards:tree.moveOut"), onSelect: () => actions.moveDeck(deck, undefined) }] : []),
    ...actions.folders
      .filter((folder) => folder.id !== deck.folderId)
      .map((folder) => ({
        id: `to-${folder.id}`,
        label: t("flashcards:tree.moveTo", { name: folder.name }),
        onSelect: () => actions.moveDeck(deck, folder.id),
      })),
  ];
  const menu = useContextMenu({
    contextMenuTitle: deck.name,
    contextMenuSubtitle: t("flashcards:tree.cards", { count: stats.total }),
    getContextMenuItems: (): ContextMenuItem[] => [
      { id: "edit", label: t("flashcards:tree.editDeck"), onSelect: () => actions.editDeck(deck) },
      ...(moveItems.length ? ([{ id: "sep-move", type: "separator" }, ...moveItems] as ContextMenuItem[]) : []),
      { id: "sep-remove", type: "separator" },
      { id: "remove", label: t("flashcards:tree.removeDeck"), danger: true, onSelect: () => actions.askRemoveDeck(deck) },
    ],
  });
  const right =
    stats.due > 0 ? t("flashcards:tree.dueCount", { count: stats.due }) : stats.nextDue !== null ? weekdayLabel(stats.nextDue) : "—";
  return (
    <li>
      <button type="button" className="deck-row" onClick={() => actions.openDeck(deck)} data-testid="deck-row" {...menu}>
        <DeckBadge icon={deck.icon} accent={deck.accent} size="medium" />
        <span className="deck-row__text">
          <span className="deck-row__name">{deck.name}</span>
          <span className="deck-row__line">
            {t("flashcards:tree.cards", { count: stats.total })}
            {stats.retention !== null && t("flashcards:tree.retention", { p: Math.round(stats.retention * 100) })}
            {stats.addedThisWeek > 0 && t("flashcards:tree.newThisWeek", { count: stats.addedThisWeek })}
          </span>
          <span className="deck-row__bar">
            <span className={`tone-bg-${progressTone(settledShare)}`} style={{ width: `${settledShare * 100}%` }} />
          </span>
        </span>
        <span className={`deck-row__due${stats.due > 0 ? " is-due" : ""}`} data-testid="deck-due">
          {right}
        </span>
      </button>
    </li>
  );
}

function FolderCard({ node, depth, actions }: { node: FolderNode; depth: number; actions: OverviewActions }) {
  const [open, setOpen] = useState(true);
  const decks = subtreeDecks(node);
  const due = decks.reduce((sum, deck) => sum + actions.statsOf(deck).due, 0);
  const countText = t("flashcards:tree.deckWord", { count: decks.length });
  const menu = useContextMenu({
    contextMenuTitle: node.folder.name,
    contextMenuSubtitle: countText,
    getContextMenuItems: (): ContextMenuItem[] => [
      { id: "rename", label: t("flashcards:tree.renameFolder"), onSelect: () => actions.editFolder(node.folder) },
      { id: "inside", label: t("flashcards:tree.newFolderInside"), onSelect: () => actions.newFolder(node.folder.id) },
      { id: "sep", type: "separator" },
      {
        id: "remove",
        label: t("flashcards:tree.removeFolder"),
        danger: true,
        onSelect: () => actions.askRemoveFolder(node.folder, decks.length),
      },
    ],
  });
  const label = `${node.folder.icon ? `${node.folder.icon} ` : ""}${node.folder.name}`;
  return (
    <section className="folder-card" style={{ marginLeft: depth * 18 }}>
      <button
        type="button"
        className="folder-card__head"
        aria-expanded={open}
        aria-label={t(open ? "flashcards:tree.fold" : "flashcards:tree.unfold", { name: node.folder.name })}
        onClick={() => setOpen((value) => !value)}
        {...menu}
      >
        <ChevronIcon open={open} size={14} />
        <span className="folder-card__name">{label}</span>
        <span className="folder-card__count">{t("flashcards:tree.deckCount", { count: decks.length })}</span>
        {due > 0 && <span className="folder-card__due">{t("flashcards:tree.dueCount", { count: due })}</span>}
      </button>
      {open && (
        <div className="folder-card__body">
          {node.decks.length === 0 && node.children.length === 0 && <p className="flashcards-empty">{t("flashcards:tree.emptyFolder")}</p>}
          {node.decks.length > 0 && (
            <ul className="deck-list" data-arrows="vertical">
              {node.decks.map((deck) => (
                <DeckRow key={deck.id} deck={deck} actions={actions} />
              ))}
            </ul>
          )}
          {node.children.map((child) => (
            <FolderCard key={child.folder.id} node={child} depth={1} actions={actions} />
          ))}
        </div>
      )}
    </section>
  );
}

export function DeckOverview({ tree, actions, onNewDeck }: { tree: DeckTree; actions: OverviewActions; onNewDeck(): void }) {
  const noDeck = tree.looseDecks.length === 0 && tree.roots.every((root) => subtreeDecks(root).length === 0);
  return (
    <div className="deck-overview">
      {tree.roots.map((node) => (
        <FolderCard key={node.folder.id} node={node} depth={0} actions={actions} />
      ))}
      {(tree.looseDecks.length > 0 || tree.roots.length === 0) && (
        <section className="folder-card folder-card--loose">
          {tree.looseDecks.length > 0 ? (
            <ul className="deck-list" data-arrows="vertical">
              {tree.looseDecks.map((deck) => (
                <DeckRow key={deck.id} deck={deck} actions={actions} />
              ))}
            </ul>
          ) : (
            noDeck && (
              <p className="flashcards-empty">
                {t("flashcards:tree.noDecks")}
                <button type="button" className="link-button" onClick={onNewDeck}>
                  <em>{t("flashcards:tree.startOne")}</em>
                </button>
              </p>
            )
          )}
        </section>
      )}
      <button type="button" className="deck-overview__new-folder" onClick={() => actions.newFolder()}>
        {t("flashcards:page.newFolder")}
      </button>
    </div>
  );
}
