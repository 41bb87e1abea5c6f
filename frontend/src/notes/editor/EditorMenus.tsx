// The small menus over the note editor: the slash menu of block types, the
// note-link picker and the link prompt.
import { useState } from "react";
import { createPortal } from "react-dom";
import { t, tOr } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import type { BlockType } from "../blocks/blockRegistry";
import { normalizeLinkInput } from "./linkSafety";
import { Field } from "../../widgets/forms";
import { PopoverDialog } from "../../widgets/PopoverDialog";
import type { Rect } from "../../widgets/popover";

export interface MenuPlace {
  left: number;
  top: number;
}

export const NOTE_LINK_PICKER_LIMIT = 8;
const LINK_PROMPT_WIDTH = 288;

export function slashItems(types: readonly BlockType[], query: string): BlockType[] {
  const needle = query.trim().toLowerCase();
  const offered = types.filter((type) => type.type !== "markdown");
  if (!needle) return offered;
  return offered.filter(
    (type) =>
      type.label.toLowerCase().includes(needle) ||
      tOr(`notes:blocks.${type.type}`, type.label).toLowerCase().includes(needle) ||
      type.type.toLowerCase().includes(needle) ||
      (type.keywords ?? []).some((word) => word.includes(needle)),
  );
}

export function linkPickerItems<T extends { title: string }>(targets: readonly T[], query: string): T[] {
  const needle = query.toLowerCase();
  return targets
    .filter((target) => (target.title || t("notes:misc.untitled")).toLowerCase().includes(needle))
    .slice(0, NOTE_LINK_PICKER_LIMIT);
}

interface ListMenuProps<T> {
  place: MenuPlace;
  heading?: string;
  empty?: string;
  items: readonly T[];
  index: number;
  label(item: T): string;
  icon?(item: T): string | undefined;
  onChoose(item: T): void;
}

export function ListMenu<T>({ place, heading, empty, items, index, label, icon, onChoose }: ListMenuProps<T>) {
  if (items.length === 0 && !empty) return null;
  return createPortal(
    <div
      className="note-menu popover"
      role="listbox"
      aria-label={heading ?? t("notes:blockeditor.blockMenu")}
      style={{ position: "fixed", left: place.left, top: place.top }}
    >
      {heading && <div className="eyebrow note-menu__heading">{heading}</div>}
      {items.length === 0 && <div className="note-menu__empty">{empty}</div>}
      {items.map((item, i) => (
        <button
          key={i}
          type="button"
          role="option"
          aria-selected={i === index}
          className={classNames("note-menu__item", i === index && "is-selected")}
          onMouseDown={(event) => {
            event.preventDefault();
            onChoose(item);
          }}
        >
          {icon && <span className="note-menu__icon">{icon(item)}</span>}
          <span>{label(item)}</span>
        </button>
      ))}
    </div>,
    document.body,
  );
}

export interface LinkPromptState {
  from: number;
  to: number;
  href: string;
  text: string;
  /** The end of the selection in the window: the prompt opens under it. */
  anchor: Rect;
}

export function LinkPrompt({
  prompt,
  onApply,
  onCancel,
}: {
  prompt: LinkPromptState;
  onApply(href: string, text: string): void;
  onCancel(): void;
}) {
  const [href, setHref] = useState(prompt.href);
  const [text, setText] = useState(prompt.text);
  const normalized = normalizeLinkInput(href);
  const apply = () => normalized && onApply(normalized, text);
  // A press elsewhere leaves it open, so that a link half typed is not lost.
  return (
    <PopoverDialog
      open
      anchorBox={prompt.anchor}
      onClose={onCancel}
      label={t("notes:blockeditor.link")}
      className="note-link-prompt"
      width={LINK_PROMPT_WIDTH}
      dismiss={{ outside: false }}
    >
      <Field label={t("notes:blockeditor.link")}>
        <input
          className="input"
          autoFocus
          value={href}
          placeholder={t("notes:blockeditor.linkPlaceholder")}
          onChange={(event) => setHref(event.target.value)}
          onKeyDown={(event) => event.key === "Enter" && apply()}
        />
      </Field>
      <Field label={t("notes:blockeditor.text")}>
        <input
          className="input"
          value={text}
          placeholder={t("notes:blockeditor.textPlaceholder")}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => event.key === "Enter" && apply()}
        />
      </Field>
      <div className="confirm-dialog__actions" data-arrows="horizontal">
        <button type="button" className="button button--ghost" onClick={onCancel}>
          {t("notes:blockeditor.cancel")}
        </button>
        <button type="button" className="button button--primary" disabled={!normalized} onClick={apply}>
          {t("notes:blockeditor.apply")}
        </button>
      </div>
    </PopoverDialog>
  );
}
