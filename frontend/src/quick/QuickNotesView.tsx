// The quick window's scratchpad: whatever is typed here becomes one real
// note, saved as it changes.
import { useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { useNotes } from "../notes/notesStore";
import { InputRow, shrinkInput, WindowButtons, type QuickViewProps } from "./QuickChrome";
import { applyFormat, scratchTitle, type ScratchFormat } from "./quickModules";

const SAVING_MS = 700;

interface Props extends QuickViewProps {
  onBack(): void;
}

/** Creates the note on the first save with something in it, then keeps updating that one note. */
function useScratchNote(title: string, body: string): boolean {
  const notes = useNotes();
  const noteId = useRef<string | null>(null);
  const [saving, setSaving] = useState(false);
  const last = useRef({ title, body });
  useEffect(() => {
    if (last.current.title === title && last.current.body === body) return;
    last.current = { title, body };
    setSaving(true);
    const timer = window.setTimeout(() => setSaving(false), SAVING_MS);
    if (title.trim() !== "" || body.trim() !== "") {
      const note = { title: scratchTitle(title, body), body };
      if (noteId.current === null) noteId.current = notes.create(note).id;
      else notes.update(noteId.current, note);
    }
    return () => window.clearTimeout(timer);
  }, [title, body]);
  return saving;
}

const FORMATS: ScratchFormat[] = ["bold", "italic", "bulleted"];
const FORMAT_LABELS: Record<ScratchFormat, string> = {
  bold: "quick:notes.bold",
  italic: "quick:notes.italic",
  bulleted: "quick:notes.bulleted",
};
const FORMAT_MARKS: Record<ScratchFormat, string> = { bold: "B", italic: "I", bulleted: "•" };

export function QuickNotesView({ input, inputRef, setInput, onBack, onHide }: Props) {
  const [title, setTitle] = useState("");
  const [body, setBody] = useState("");
  const bodyRef = useRef<HTMLTextAreaElement>(null);
  const caret = useRef<number | null>(null);
  const saving = useScratchNote(title, body);
  useEffect(() => bodyRef.current?.focus(), []);
  useEffect(() => {
    if (caret.current === null || !bodyRef.current) return;
    bodyRef.current.focus();
    bodyRef.current.setSelectionRange(caret.current, caret.current);
    caret.current = null;
  }, [body]);

  const format = (kind: ScratchFormat) => {
    const element = bodyRef.current;
    const next = applyFormat(body, element?.selectionStart ?? body.length, element?.selectionEnd ?? body.length, kind);
    caret.current = next.caret;
    setBody(next.body);
  };
  const append = () => {
    const text = input.trim();
    if (text === "") return;
    caret.current = null;
    setBody((current) => (current === "" ? text : `${current}\n${text}`));
    setInput("");
    shrinkInput(inputRef);
    bodyRef.current?.focus();
  };
  const filled = title.trim() !== "" || body.trim() !== "";
  const meta = saving ? t("quick:notes.saving") : filled ? t("quick:notes.saved") : "";

  return (
    <section className="quick-view" data-testid="quick-notes-view">
      <header className="quick-header">
        <div className="quick-heading">
          <strong>
            {scratchTitle(title, body) || t("quick:notes.fallbackTitle")} <span className="quick-meta">{meta}</span>
          </strong>
          <span className="quick-subtitle">{t("quick:notes.subtitle")}</span>
        </div>
        <WindowButtons onHide={onHide} />
      </header>
      <div className="quick-body quick-scratch">
        <input
          className="quick-scratch-title"
          value={title}
          placeholder={t("quick:notes.title")}
          aria-label={t("quick:notes.title")}
          onChange={(event) => setTitle(event.target.value)}
        />
        <div className="quick-format">
          {FORMATS.map((kind) => (
            <button
              key={kind}
              type="button"
              className="quick-icon-button"
              aria-label={t(FORMAT_LABELS[kind])}
              title={t(FORMAT_LABELS[kind])}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => format(kind)}
            >
              {FORMAT_MARKS[kind]}
            </button>
          ))}
        </div>
        <textarea
          ref={bodyRef}
          className="quick-scratch-body"
          value={body}
          placeholder={t("quick:notes.body")}
          aria-label={t("quick:notes.body")}
          data-testid="quick-scratch-body"
          onChange={(event) => setBody(event.target.value)}
        />
      </div>
      <InputRow
        inputRef={inputRef}
        value={input}
        placeholder={t("quick:notes.input")}
        testId="quick-note-input"
        chip={{ label: t("quick:notes.chip"), title: t("quick:todos.backToChat"), onClick: onBack }}
        onChange={setInput}
        onSubmit={append}
      />
    </section>
  );
}
