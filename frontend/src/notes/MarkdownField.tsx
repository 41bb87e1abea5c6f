// A long text kept as Markdown but edited as rich text, with a fixed toolbar,
// an optional selection toolbar, and edits passed on at once or after a pause.
import Placeholder from "@tiptap/extension-placeholder";
import { ChecklistItem } from "./editor/checklistItem";
import { ListItem } from "./editor/listItem";
import TaskList from "@tiptap/extension-task-list";
import { EditorContent, useEditor } from "@tiptap/react";
import StarterKit from "@tiptap/starter-kit";
import { useEffect, useMemo, useRef } from "react";
import { classNames } from "../widgets/classNames";
import { NoteLink } from "./editor/noteLinks";
import { InlineImage } from "./editor/noteNodes";
import { SelectionToolbar } from "./editor/SelectionToolbar";
import { faithfulMarkdown } from "./markdown/markdownFidelity";
import { editorMarkdown, setEditorMarkdown } from "./markdown/markdownConversion";
import { MarkdownToolbar } from "./MarkdownToolbar";
import "../styles/richText.css";
import "./fields.css";

interface Props {
  value: string;
  onChange: (text: string) => void;
  seamless?: boolean;
  hideToolbar?: boolean;
  floatingToolbar?: boolean;
  preserveBlankLines?: boolean;
  placeholder?: string;
  compact?: boolean;
  debounceMs?: number;
  fitContent?: boolean;
  autoFocus?: boolean;
  onBlur?: (text: string) => void;
  testId?: string;
}

/** The editor set of a Markdown field. */
export function fieldExtensions(placeholder?: string) {
  return [
    StarterKit.configure({ listItem: false }),
    ListItem,
    TaskList,
    ChecklistItem,
    NoteLink,
    InlineImage.configure({ everywhere: true }),
    ...faithfulMarkdown(),
    ...(placeholder ? [Placeholder.configure({ placeholder })] : []),
  ];
}

export function MarkdownField(props: Props) {
  const { value, seamless, hideToolbar, floatingToolbar, preserveBlankLines = false, placeholder } = props;
  const { compact, fitContent = false, autoFocus = false, testId } = props;
  const latest = useRef(props);
  latest.current = props;
  const lastKnown = useRef(value);
  const held = useRef<{ timer: ReturnType<typeof setTimeout>; text: string } | null>(null);

  const flush = () => {
    if (!held.current) return;
    clearTimeout(held.current.timer);
    const pending = held.current.text;
    held.current = null;
    latest.current.onChange(pending);
  };

  const report = (text: string) => {
    lastKnown.current = text;
    const wait = latest.current.debounceMs ?? 0;
    if (wait <= 0) {
      latest.current.onChange(text);
      return;
    }
    if (held.current) clearTimeout(held.current.timer);
    held.current = { text, timer: setTimeout(flush, wait) };
  };

  // One editor for the field's life: a new extension list would make a new one.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const extensions = useMemo(() => fieldExtensions(placeholder), []);
  const editor = useEditor({
    extensions,
    shouldRerenderOnTransaction: false,
    editorProps: {
      attributes: {
        spellcheck: "false",
        class: "rich-text markdown-field__content",
        ...(testId ? { "data-testid": testId } : {}),
        ...(placeholder ? { "aria-label": placeholder } : {}),
      },
    },
    onCreate: ({ editor: created }) => {
      setEditorMarkdown(created, lastKnown.current, latest.current.preserveBlankLines ?? false);
      if (latest.current.autoFocus) created.commands.focus("end");
    },
    onUpdate: ({ editor: changed, transaction }) => {
      if (transaction.docChanged) report(editorMarkdown(changed, latest.current.preserveBlankLines ?? false));
    },
    onBlur: ({ editor: left }) => {
      flush();
      latest.current.onBlur?.(editorMarkdown(left, latest.current.preserveBlankLines ?? false));
    },
  });

  // A new value from outside replaces the content, unless it is what the field already says.
  useEffect(() => {
    if (!editor || value === lastKnown.current) return;
    lastKnown.current = value;
    if (editorMarkdown(editor, preserveBlankLines) !== value) setEditorMarkdown(editor, value, preserveBlankLines);
  }, [editor, value, preserveBlankLines]);

  useEffect(() => () => flush(), []);

  const size = fitContent ? "fit" : !seamless ? "framed" : compact ? "compact" : "tall";
  return (
    <div
      className={classNames("markdown-field", seamless ? "markdown-field--seamless" : "markdown-field--framed", `markdown-field--${size}`)}
      data-markdown-field
    >
      {!hideToolbar && <MarkdownToolbar editor={editor} />}
      <EditorContent editor={editor} className="markdown-field__body" />
      {editor && floatingToolbar && <SelectionToolbar editor={editor} />}
    </div>
  );
}
