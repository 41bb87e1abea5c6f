// One editable card side: the formatting toolbar, images from the device and
// formulas, reporting the side's HTML on every edit.
import { EditorContent, useEditor, type Editor } from "@tiptap/react";
import { useEffect, useMemo, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import { storeCardImage } from "./cardImages";
import { cardExtensions } from "./cardExtensions";
import { FormulaDialog } from "./FormulaDialog";

interface Props {
  value: string;
  onChange(html: string): void;
  placeholder?: string;
  autoFocus?: boolean;
  /** Each new value takes the focus into the field again (after a card is added, for the next one). */
  focusRequest?: number;
  testId?: string;
}

interface FormulaEdit {
  latex: string;
  display: boolean;
  position: number | null;
}

async function insertImages(editor: Editor, files: File[]): Promise<void> {
  for (const file of files) {
    try {
      const src = await storeCardImage(file);
      editor.chain().focus().setImage({ src, alt: file.name }).run();
    } catch (error) {
      console.warn("[zintra] store card image failed:", error);
    }
  }
}

const imageFiles = (list: FileList | null | undefined) => [...(list ?? [])].filter((file) => file.type.startsWith("image/"));

export function RichCardField({ value, onChange, placeholder, autoFocus, focusRequest = 0, testId }: Props) {
  const reported = useRef(value);
  const [formula, setFormula] = useState<FormulaEdit | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const extensions = useMemo(
    () =>
      cardExtensions({
        placeholder,
        onEditFormula: (latex, display, position) => setFormula({ latex, display, position }),
      }),
    [placeholder],
  );
  const editor = useEditor(
    {
      extensions,
      content: value,
      autofocus: autoFocus ? "end" : false,
      editorProps: {
        attributes: { spellcheck: "false", class: "rich-field__content", ...(testId ? { "data-testid": testId } : {}) },
        handlePaste: (_view, event) => {
          const files = imageFiles(event.clipboardData?.files);
          if (files.length === 0 || !editorRef.current) return false;
          void insertImages(editorRef.current, files);
          return true;
        },
        handleDrop: (_view, event) => {
          const files = imageFiles((event as DragEvent).dataTransfer?.files);
          if (files.length === 0 || !editorRef.current) return false;
          void insertImages(editorRef.current, files);
          return true;
        },
      },
      onUpdate: ({ editor: current }) => {
        reported.current = current.getHTML();
        onChange(reported.current);
      },
    },
    [extensions],
  );
  const editorRef = useRef<Editor | null>(null);
  editorRef.current = editor;

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    if (value !== reported.current && value !== editor.getHTML()) {
      reported.current = value;
      editor.commands.setContent(value, false);
    }
  }, [editor, value]);

  useEffect(() => {
    if (focusRequest > 0 && editor && !editor.isDestroyed) editor.commands.focus("end");
  }, [editor, focusRequest]);

  const tool = (label: string, glyph: string, active: boolean, run: () => void, id?: string) => (
    <button
      type="button"
      className={classNames("rich-field__tool", active && "is-active")}
      aria-label={label}
      title={label}
      aria-pressed={active}
      data-testid={id}
      onMouseDown={(event) => event.preventDefault()}
      onClick={run}
    >
      {glyph}
    </button>
  );

  const chain = () => editor!.chain().focus();
  return (
    <div className="rich-field">
      {editor && (
        <div className="rich-field__toolbar" role="toolbar" aria-label={placeholder} data-arrows="horizontal">
          {tool(t("flashcards:toolbar.bold"), "B", editor.isActive("bold"), () => chain().toggleBold().run())}
          {tool(t("flashcards:toolbar.italic"), "I", editor.isActive("italic"), () => chain().toggleItalic().run())}
          {tool(t("flashcards:toolbar.code"), "<>", editor.isActive("code"), () => chain().toggleCode().run())}
          <span className="rich-field__divider" />
          {tool(t("flashcards:toolbar.heading"), "H", editor.isActive("heading"), () => chain().toggleHeading({ level: 2 }).run())}
          {tool(t("flashcards:toolbar.bullets"), "•", editor.isActive("bulletList"), () => chain().toggleBulletList().run())}
          {tool(t("flashcards:toolbar.numbers"), "1.", editor.isActive("orderedList"), () => chain().toggleOrderedList().run())}
          {tool(t("flashcards:toolbar.quote"), "❝", editor.isActive("blockquote"), () => chain().toggleBlockquote().run())}
          <span className="rich-field__divider" />
          {tool(t("flashcards:toolbar.image"), "▣", false, () => fileInput.current?.click(), testId && `${testId}-image`)}
          {tool(
            t("flashcards:toolbar.latex"),
            "∑",
            editor.isActive("math"),
            () => setFormula({ latex: "", display: false, position: null }),
            testId && `${testId}-latex`,
          )}
        </div>
      )}
      <input
        ref={fileInput}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid={testId && `${testId}-file`}
        onChange={(event) => {
          const files = imageFiles(event.target.files);
          event.target.value = "";
          if (editor) void insertImages(editor, files);
        }}
      />
      <EditorContent editor={editor} />
      {formula && editor && (
        <FormulaDialog
          initial={formula.latex}
          display={formula.display}
          editing={formula.position !== null}
          onClose={() => setFormula(null)}
          onSubmit={(latex) => {
            if (formula.position === null) {
              chain()
                .insertContent({ type: "math", attrs: { latex, display: false } })
                .run();
            } else {
              const position = formula.position;
              editor
                .chain()
                .focus()
                .command(({ tr }) => {
                  tr.setNodeMarkup(position, undefined, { ...tr.doc.nodeAt(position)?.attrs, latex });
                  return true;
                })
                .run();
            }
            setFormula(null);
          }}
        />
      )}
    </div>
  );
}
