// The deck sheet (by hand, or drafted with AI for a new deck) and the folder sheet.
import { useState, type ReactNode } from "react";
import { t } from "../../appearance/i18n";
import { ChoiceField, Field, TextInput } from "../../widgets/forms";
import { Sheet } from "../../widgets/Sheet";
import { SheetFooter } from "../../widgets/forms";
import { draftToCard, type CardDraft } from "../cardText";
import type { FlatFolder } from "../deckTree";
import {
  DECK_ACCENTS,
  DECK_ICONS,
  newDeck,
  newFlashcardFolder,
  withoutUndefined,
  type Card,
  type Deck,
  type FlashcardFolder,
} from "../flashcardRecords";
import { DeckIcon } from "./DeckBadge";
import { DraftList, GeneratePanel, type PanelAction } from "./GeneratePanel";

/** One choice out of a row of buttons, walked with the arrow keys. */
function ChoiceGroup<T extends string>(props: {
  label: string;
  className: string;
  values: readonly T[];
  value: string;
  onChange(value: T): void;
  nameOf(value: T): string;
  classOf?(value: T): string;
  draw?(value: T): ReactNode;
}) {
  const { label, className, values, value, onChange, nameOf, classOf, draw } = props;
  return (
    <ChoiceField
      className={className}
      label={label}
      options={values}
      value={values.find((choice) => choice === value)}
      onChange={onChange}
      optionClass={classOf}
      nameOf={nameOf}
    >
      {draw}
    </ChoiceField>
  );
}

const indented = (flat: FlatFolder) => `${"  ".repeat(flat.depth)}${flat.folder.name}`;

/** A folder picked from the tree, indented by depth; the empty value stands for none. */
function FolderSelect(props: { folders: FlatFolder[]; value: string; onChange(id: string): void; noneLabel: string }) {
  return (
    <select className="input" value={props.value} onChange={(event) => props.onChange(event.target.value)}>
      <option value="">{props.noneLabel}</option>
      {props.folders.map((flat) => (
        <option key={flat.folder.id} value={flat.folder.id}>
          {indented(flat)}
        </option>
      ))}
    </select>
  );
}

interface DeckSheetProps {
  deck: Deck | null;
  folders: FlatFolder[];
  onClose(): void;
  onSave(deck: Deck): void;
  onDelete(id: string): void;
  onCreateWithCards(deck: Deck, cards: Card[]): void;
}

export function DeckSheet({ deck, folders, onClose, onSave, onDelete, onCreateWithCards }: DeckSheetProps) {
  const [name, setName] = useState(deck?.name ?? "");
  const [description, setDescription] = useState(deck?.description ?? "");
  const [folderId, setFolderId] = useState(deck?.folderId ?? "");
  const [accent, setAccent] = useState(deck?.accent ?? "sage");
  const [icon, setIcon] = useState(deck?.icon ?? "cards");
  const [ai, setAi] = useState(!deck);
  const [drafts, setDrafts] = useState<CardDraft[] | null>(null);
  const [action, setAction] = useState<PanelAction | null>(null);
  const canSave = name.trim() !== "";
  const fields = { name: name.trim(), description: description.trim(), accent, icon, folderId: folderId || undefined };

  const save = () => {
    if (!canSave) return;
    onSave(deck ? withoutUndefined({ ...deck, ...fields }) : newDeck(fields));
    onClose();
  };
  const createWithCards = () => {
    if (!canSave || !drafts?.length) return;
    const created = newDeck(fields);
    onCreateWithCards(
      created,
      drafts.map((draft) => draftToCard(created.id, draft)),
    );
    onClose();
  };

  const footer = ai ? (
    <div className="sheet-footer">
      {drafts ? (
        <>
          <button type="button" className="button button--ghost" onClick={() => setDrafts(null)}>
            {t("flashcards:sheet.startOver")}
          </button>
          <button type="button" className="button button--primary" disabled={!canSave || drafts.length === 0} onClick={createWithCards}>
            {t("flashcards:sheet.createDeck", { count: drafts.length })}
          </button>
        </>
      ) : (
        action && (
          <button type="button" className="button button--primary" disabled={action.disabled} onClick={action.run}>
            {action.label}
          </button>
        )
      )}
    </div>
  ) : (
    <SheetFooter
      isEditing={!!deck}
      canSave={canSave}
      saveLabel={t("common:sheet.save")}
      onCancel={onClose}
      onSave={save}
      onDelete={deck ? () => (onDelete(deck.id), onClose()) : undefined}
    />
  );

  return (
    <Sheet
      open
      onClose={onClose}
      variant="modal"
      kicker={t("flashcards:sheet.kicker")}
      title={t(deck ? "flashcards:sheet.deckEdit" : "flashcards:sheet.deckNew")}
      width={ai ? 560 : 440}
      headerAction={
        !deck && (
          <button
            type="button"
            className="button button--ghost"
            data-testid="deck-mode"
            onClick={() => (setAi((value) => !value), setDrafts(null))}
          >
            {t(ai ? "flashcards:sheet.manual" : "flashcards:sheet.ai")}
          </button>
        )
      }
      footer={footer}
    >
      {ai ? (
        drafts ? (
          <div className="deck-drafts">
            <TextInput value={name} onChange={setName} placeholder={t("flashcards:sheet.deckName")} />
            <TextInput value={description} onChange={setDescription} placeholder={t("flashcards:sheet.deckCovers")} />
            <DraftList
              drafts={drafts}
              onChange={(index, patch) => setDrafts((list) => list!.map((draft, at) => (at === index ? { ...draft, ...patch } : draft)))}
              onRemove={(index) => setDrafts((list) => list!.filter((_, at) => at !== index))}
            />
          </div>
        ) : (
          <GeneratePanel
            includeDeck
            submitLabel={t("flashcards:ai.draftDeck")}
            onAction={setAction}
            onResult={(result) => {
              if (result.deck?.name) setName(result.deck.name);
              if (result.deck?.description) setDescription(result.deck.description);
              setDrafts(result.cards);
            }}
          />
        )
      ) : (
        <div className="sheet-form">
          <Field label={t("flashcards:sheet.name")}>
            <TextInput value={name} onChange={setName} placeholder={t("flashcards:sheet.deckPlaceholder")} autoFocus testId="deck-name" />
          </Field>
          <Field label={t("flashcards:sheet.description")} hint={t("flashcards:sheet.descriptionHint")}>
            <TextInput value={description} onChange={setDescription} placeholder={t("flashcards:sheet.descriptionPlaceholder")} />
          </Field>
          {folders.length > 0 && (
            <Field label={t("flashcards:sheet.folder")} hint={t("flashcards:sheet.folderHint")}>
              <FolderSelect folders={folders} value={folderId} onChange={setFolderId} noneLabel={t("flashcards:sheet.noFolder")} />
            </Field>
          )}
          <ChoiceGroup
            label={t("flashcards:sheet.color")}
            className="swatches"
            values={DECK_ACCENTS}
            value={accent}
            onChange={setAccent}
            nameOf={(value) => t(`flashcards:sheet.accents.${value}`)}
            classOf={(value) => `swatch deck-badge--${value}`}
          />
          <ChoiceGroup
            label={t("flashcards:sheet.icon")}
            className="icon-picker"
            values={DECK_ICONS}
            value={icon}
            onChange={setIcon}
            nameOf={(value) => value}
            draw={(value) => <DeckIcon icon={value} size={18} />}
          />
        </div>
      )}
    </Sheet>
  );
}

interface FolderSheetProps {
  folder: FlashcardFolder | null;
  parentId?: string;
  folders: FlatFolder[];
  onClose(): void;
  onSave(folder: FlashcardFolder): void;
  onDelete(id: string): void;
}

export function FolderSheet({ folder, parentId, folders, onClose, onSave, onDelete }: FolderSheetProps) {
  const [name, setName] = useState(folder?.name ?? "");
  const [emoji, setEmoji] = useState(folder?.icon ?? "");
  const [parent, setParent] = useState(folder ? (folder.parentId ?? "") : (parentId ?? ""));
  const canSave = name.trim() !== "";
  const save = () => {
    if (!canSave) return;
    const fields = { name: name.trim(), icon: emoji.trim() || undefined, parentId: parent || undefined };
    onSave(folder ? withoutUndefined({ ...folder, ...fields }) : newFlashcardFolder(fields));
    onClose();
  };
  return (
    <Sheet
      open
      onClose={onClose}
      variant="modal"
      kicker={t("flashcards:sheet.kicker")}
      title={t(folder ? "flashcards:sheet.folderEdit" : "flashcards:sheet.folderNew")}
      width={400}
      footer={
        <SheetFooter
          isEditing={!!folder}
          canSave={canSave}
          onCancel={onClose}
          onSave={save}
          onDelete={folder ? () => (onDelete(folder.id), onClose()) : undefined}
        />
      }
    >
      <div className="sheet-form">
        <Field label={t("flashcards:sheet.name")}>
          <TextInput value={name} onChange={setName} placeholder={t("flashcards:sheet.folderPlaceholder")} autoFocus testId="folder-name" />
        </Field>
        <Field label={t("flashcards:sheet.emoji")} hint={t("flashcards:sheet.emojiHint")}>
          <TextInput value={emoji} onChange={setEmoji} placeholder="📚" />
        </Field>
        <Field label={t("flashcards:sheet.inside")}>
          <FolderSelect folders={folders} value={parent} onChange={setParent} noneLabel={t("flashcards:sheet.topLevel")} />
        </Field>
      </div>
    </Sheet>
  );
}
