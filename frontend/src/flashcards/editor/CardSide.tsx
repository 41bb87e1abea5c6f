// A card side shown read-only through the card schema.
import { EditorContent, useEditor } from "@tiptap/react";
import { useEffect, useMemo } from "react";
import { cardExtensions } from "./cardExtensions";

export function CardSide({ html, className }: { html: string; className?: string }) {
  const extensions = useMemo(() => cardExtensions(), []);
  const editor = useEditor({ extensions, content: html, editable: false }, []);
  useEffect(() => {
    if (editor && !editor.isDestroyed && editor.getHTML() !== html) editor.commands.setContent(html, false);
  }, [editor, html]);
  return <EditorContent editor={editor} className={className ?? "card-side"} />;
}
