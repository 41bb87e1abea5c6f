// The small toolbar over a selection: marks, a link, and a few block kinds.
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { useEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import "../fields.css";

interface Place {
  left: number;
  top: number;
}

const SHOW_DELAY_MS = 150;

// Drawn rather than an emoji: the window's fonts may have no emoji.
const LINK_GLYPH = (
  <svg
    width="14"
    height="14"
    viewBox="0 0 24 24"
    fill="none"
    stroke="currentColor"
    strokeWidth="2"
    strokeLinecap="round"
    aria-hidden="true"
  >
    <path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1" />
  </svg>
);

function placeOf(editor: Editor): Place | null {
  const selection = editor.state.selection;
  const { from, to, empty } = selection;
  // Text only: a chosen image or file has its own controls.
  if (empty || !editor.isFocused || !(selection instanceof TextSelection)) return null;
  const start = editor.view.coordsAtPos(from);
  const end = editor.view.coordsAtPos(to);
  const centre = (start.left + end.right) / 2;
  return { left: Math.min(Math.max(12, centre), window.innerWidth - 12), top: Math.max(12, Math.min(start.top, end.top) - 64) };
}

export function SelectionToolbar({ editor, onRequestLink }: { editor: Editor; onRequestLink?: () => void }) {
  const [place, setPlace] = useState<Place | null>(null);
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let range = "";
    const update = () => {
      const next = placeOf(editor);
      const key = `${editor.state.selection.from}:${editor.state.selection.to}`;
      setPlace(next);
      if (key !== range) {
        range = key;
        setVisible(false);
        clearTimeout(timer);
        timer = setTimeout(() => setVisible(true), SHOW_DELAY_MS);
      }
    };
    const events = ["selectionUpdate", "transaction", "focus", "blur"] as const;
    for (const name of events) editor.on(name, update);
    window.addEventListener("resize", update);
    window.addEventListener("scroll", update, true);
    return () => {
      clearTimeout(timer);
      for (const name of events) editor.off(name, update);
      window.removeEventListener("resize", update);
      window.removeEventListener("scroll", update, true);
    };
  }, [editor]);
  if (!place) return null;
  const button = (label: ReactNode, title: string, active: boolean, run: () => void) => (
    <button
      type="button"
      className={classNames("selection-toolbar__button", active && "is-active")}
      title={title}
      aria-label={title}
      aria-pressed={active}
      onMouseDown={(event) => {
        event.preventDefault();
        run();
      }}
    >
      {label}
    </button>
  );
  const chain = () => editor.chain().focus();
  return createPortal(
    <div className={classNames("selection-toolbar", visible && "is-visible")} role="toolbar" style={{ left: place.left, top: place.top }}>
      {button("B", t("notes:toolbar.bold"), editor.isActive("bold"), () => chain().toggleBold().run())}
      {button("I", t("notes:toolbar.italic"), editor.isActive("italic"), () => chain().toggleItalic().run())}
      {button("S", t("notes:toolbar.strikethrough"), editor.isActive("strike"), () => chain().toggleStrike().run())}
      {button("<>", t("notes:toolbar.inlineCode"), editor.isActive("code"), () => chain().toggleCode().run())}
      {onRequestLink && button(LINK_GLYPH, t("notes:blockeditor.link"), editor.isActive("link"), onRequestLink)}
      <span className="selection-toolbar__rule" />
      {button("H2", t("notes:toolbar.heading2"), editor.isActive("heading", { level: 2 }), () => chain().toggleHeading({ level: 2 }).run())}
      {button("-", t("notes:toolbar.bulletList"), editor.isActive("bulletList"), () => chain().toggleBulletList().run())}
      {button("1.", t("notes:toolbar.numberedList"), editor.isActive("orderedList"), () => chain().toggleOrderedList().run())}
      {button("☑", t("notes:toolbar.checklist"), editor.isActive("taskList"), () => chain().toggleTaskList().run())}
      {button(">", t("notes:toolbar.quote"), editor.isActive("blockquote"), () => chain().toggleBlockquote().run())}
    </div>,
    document.body,
  );
}
