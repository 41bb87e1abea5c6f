// Writing a card or changing one: both sides as rich text, tags, a flip
// preview, keep-adding, and AI drafts for new cards.
import { useCallback, useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { Dialog } from "../../widgets/Dialog";
import { useEscape } from "../../widgets/escape";
import { primaryModifierKey } from "../../widgets/keyNames";
import { cardPlainText, draftToCard, type CardDraft } from "../cardText";
import { CardSide } from "../editor/CardSide";
import { RichCardField } from "../editor/RichCardField";
import { extraWithTags, newCard, type Card } from "../flashcardRecords";
import { DraftList, GeneratePanel, type PanelAction } from "./GeneratePanel";
import { isEditableTarget } from "./ReviewSession";

interface Props {
  card: Card | null;
  deckId: string;
  deckName: string;
  deckDescription: string;
  onClose(): void;
  onSave(card: Card): void;
  onDelete?(id: string): void;
  onCreateMany(cards: Card[]): void;
}

const TOAST_MS = 1600;

const hasContent = (html: string) => cardPlainText(html) !== "" || /<img|data-latex/.test(html);

export function CardEditor({ card, deckId, deckName, deckDescription, onClose, onSave, onDelete, onCreateMany }: Props) {
  const [front, setFront] = useState(card?.front ?? "");
  const [back, setBack] = useState(card?.back ?? "");
  const [tags, setTags] = useState<string[]>(card?.extra?.tags ?? []);
  const [tagText, setTagText] = useState("");
  const [side, setSide] = useState<"front" | "back">("front");
  const [keepAdding, setKeepAdding] = useState(true);
  const [toast, setToast] = useState(false);
  const [added, setAdded] = useState(0);
  const [mode, setMode] = useState<"manual" | "ai">("manual");
  const [drafts, setDrafts] = useState<CardDraft[] | null>(null);
  const [action, setAction] = useState<PanelAction | null>(null);
  const [generation, setGeneration] = useState(0);
  const name = deckName || t("flashcards:editor.thisDeck");
  const valid = cardPlainText(front) !== "" && cardPlainText(back) !== "";
  useEscape(true, onClose);

  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(false), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const save = useCallback(() => {
    if (!valid || mode !== "manual") return;
    const extra = extraWithTags(card?.extra, tags);
    if (card) {
      onSave({ ...card, front, back, extra });
      onClose();
      return;
    }
    onSave(newCard({ deckId, front, back, extra }));
    if (!keepAdding) return onClose();
    setFront("");
    setBack("");
    setTagText("");
    setSide("front");
    setToast(true);
    setAdded((count) => count + 1);
  }, [valid, mode, card, tags, front, back, deckId, keepAdding, onSave, onClose]);

  const shown = side === "front" ? front : back;
  const flip = () => setSide((value) => (value === "front" ? "back" : "front"));
  const onKeyDown = (event: React.KeyboardEvent) => {
    if ((event.ctrlKey || event.metaKey) && event.key === "Enter") {
      event.preventDefault();
      save();
    } else if ((event.key === "f" || event.key === "F") && !event.ctrlKey && !event.metaKey && !isEditableTarget(event.target)) {
      event.preventDefault();
      flip();
    }
  };

  const addDrafts = () => {
    if (!drafts || drafts.length === 0) return;
    onCreateMany(drafts.map((draft) => draftToCard(deckId, draft)));
    onClose();
  };

  const switchMode = () => {
    setMode((value) => (value === "manual" ? "ai" : "manual"));
    setDrafts(null);
    setAction(null);
    setGeneration((value) => value + 1);
  };

  return (
    <Dialog label={t(card ? "flashcards:editor.editCard" : "flashcards:editor.newCard")} onClose={onClose} className="card-editor">
      <div onKeyDown={onKeyDown} className="card-editor__frame" data-testid="card-editor">
        <header className="card-editor__header">
          <div>
            <h2>{t(card ? "flashcards:editor.editCard" : "flashcards:editor.newCard")}</h2>
            <p>{t(card ? "flashcards:editor.editing" : "flashcards:editor.adding", { deck: name })}</p>
          </div>
          {!card && (
            <button type="button" className="button button--ghost" onClick={switchMode}>
              {t(mode === "manual" ? "flashcards:sheet.ai" : "flashcards:sheet.manual")}
            </button>
          )}
        </header>
        {mode === "ai" ? (
          <div className="card-editor__ai">
            {drafts ? (
              <DraftList
                drafts={drafts}
                onChange={(index, patch) => setDrafts((list) => list!.map((draft, at) => (at === index ? { ...draft, ...patch } : draft)))}
                onRemove={(index) => setDrafts((list) => list!.filter((_, at) => at !== index))}
              />
            ) : (
              <GeneratePanel
                key={generation}
                deck={{ name: deckName, description: deckDescription }}
                submitLabel={t("flashcards:ai.draftCards")}
                onResult={(result) => setDrafts(result.cards)}
                onAction={setAction}
              />
            )}
          </div>
        ) : (
          <div className="card-editor__columns">
            <div className="card-editor__fields">
              <section>
                <div className="eyebrow">{t("flashcards:editor.question")}</div>
                <h3>{t("flashcards:editor.front")}</h3>
                <p className="field__hint">{t("flashcards:editor.frontHint")}</p>
                <RichCardField
                  value={front}
                  onChange={setFront}
                  placeholder={t("flashcards:editor.frontPlaceholder")}
                  autoFocus
                  focusRequest={added}
                  testId="card-front"
                />
              </section>
              <section>
                <div className="eyebrow">{t("flashcards:editor.answer")}</div>
                <h3>{t("flashcards:editor.back")}</h3>
                <p className="field__hint">{t("flashcards:editor.backHint")}</p>
                <RichCardField value={back} onChange={setBack} placeholder={t("flashcards:editor.backPlaceholder")} testId="card-back" />
              </section>
              <section>
                <div className="eyebrow">{t("flashcards:editor.tags")}</div>
                <div className="tag-field">
                  {tags.map((tag) => (
                    <span key={tag} className="tag-chip">
                      {tag}
                      <button
                        type="button"
                        aria-label={t("flashcards:editor.removeTag", { tag })}
                        onClick={() => setTags((list) => list.filter((item) => item !== tag))}
                      >
                        ×
                      </button>
                    </span>
                  ))}
                  <input
                    className="tag-field__input"
                    value={tagText}
                    placeholder={t("flashcards:editor.tagPlaceholder")}
                    data-testid="card-tag"
                    onChange={(event) => setTagText(event.target.value)}
                    onKeyDown={(event) => {
                      if (event.key === "Enter" && !event.ctrlKey && !event.metaKey) {
                        event.preventDefault();
                        const tag = tagText.trim();
                        if (tag && !tags.includes(tag)) setTags((list) => [...list, tag]);
                        setTagText("");
                      } else if (event.key === "Backspace" && tagText === "") {
                        setTags((list) => list.slice(0, -1));
                      }
                    }}
                  />
                </div>
              </section>
            </div>
            <aside className="card-editor__preview">
              <div className="eyebrow">{t("flashcards:editor.preview")}</div>
              <p className="field__hint">{t("flashcards:editor.tapToFlip")}</p>
              <div className="card-editor__switch" role="group">
                {(["front", "back"] as const).map((value) => (
                  <button
                    key={value}
                    type="button"
                    className={side === value ? "is-active" : ""}
                    aria-pressed={side === value}
                    onClick={() => setSide(value)}
                  >
                    {t(`flashcards:editor.${value}Side`)}
                  </button>
                ))}
              </div>
              <div
                className={`preview-card preview-card--${side}`}
                role="button"
                tabIndex={0}
                onClick={flip}
                onKeyDown={(event) => {
                  if (event.key === "Enter") {
                    event.preventDefault();
                    flip();
                  }
                }}
              >
                <span className="preview-card__label">
                  {t(side === "front" ? "flashcards:editor.previewQuestion" : "flashcards:editor.previewAnswer")}
                </span>
                {hasContent(shown) ? (
                  <CardSide html={shown} />
                ) : (
                  <span className="preview-card__empty">
                    {t(side === "front" ? "flashcards:editor.yourQuestion" : "flashcards:editor.yourAnswer")}
                  </span>
                )}
              </div>
              <div className="card-editor__shortcuts">
                <div className="eyebrow">{t("flashcards:editor.shortcuts")}</div>
                <dl>
                  <dt>{t("flashcards:editor.saveCard")}</dt>
                  <dd>{`${primaryModifierKey()} ⏎`}</dd>
                  <dt>{t("flashcards:editor.flipPreview")}</dt>
                  <dd>F</dd>
                  <dt>{t("flashcards:editor.cancel")}</dt>
                  <dd>Esc</dd>
                </dl>
              </div>
            </aside>
          </div>
        )}
        <footer className="card-editor__footer">
          {card && onDelete && mode === "manual" && (
            <button type="button" className="button button--danger-ghost" onClick={() => (onDelete(card.id), onClose())}>
              {t("flashcards:editor.delete")}
            </button>
          )}
          {!card && mode === "manual" && (
            <label className="card-editor__keep">
              <input type="checkbox" checked={keepAdding} onChange={(event) => setKeepAdding(event.target.checked)} />
              {t("flashcards:editor.keepAdding")}
            </label>
          )}
          {toast && (
            <span className="card-editor__toast" role="status">
              {t("flashcards:editor.added", { deck: name })}
            </span>
          )}
          <span className="card-editor__spacer" />
          {mode === "ai" && drafts && (
            <button type="button" className="button button--ghost" onClick={() => (setDrafts(null), setGeneration((value) => value + 1))}>
              {t("flashcards:sheet.startOver")}
            </button>
          )}
          {mode === "manual" && (
            <button type="button" className="button" onClick={onClose}>
              {t("flashcards:editor.cancel")}
            </button>
          )}
          {mode === "manual" ? (
            <button type="button" className="button button--primary" disabled={!valid} onClick={save} data-testid="card-save">
              {t(card ? "flashcards:editor.save" : "flashcards:editor.add")}
            </button>
          ) : drafts ? (
            <button
              type="button"
              className="button button--primary"
              disabled={drafts.length === 0}
              onClick={addDrafts}
              data-testid="drafts-add"
            >
              {t("flashcards:editor.addDrafts", { count: drafts.length })}
            </button>
          ) : (
            action && (
              <button
                type="button"
                className="button button--primary"
                disabled={action.disabled}
                onClick={action.run}
                data-testid="ai-submit"
              >
                {action.label}
              </button>
            )
          )}
        </footer>
      </div>
    </Dialog>
  );
}
