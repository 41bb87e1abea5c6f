// The strips beside a table holding the caret: one adds a column, one a row.
import type { Editor } from "@tiptap/core";
import { useCallback, useEffect, useState, type RefObject } from "react";
import { t } from "../../appearance/i18n";

interface Frame {
  left: number;
  top: number;
  width: number;
  height: number;
}

const STRIP = 16;
const GAP = 2;

/** The visible part of the table holding the selection, relative to the editor's frame. */
function tableFrame(editor: Editor, container: HTMLElement): Frame | null {
  if (!editor.isFocused || !editor.isActive("table")) return null;
  const at = editor.view.domAtPos(editor.state.selection.from).node;
  const element = at instanceof Element ? at : at.parentElement;
  const table = element?.closest("table");
  if (!table) return null;
  const wrapper = table.closest(".tableWrapper") ?? table;
  const a = table.getBoundingClientRect();
  const b = wrapper.getBoundingClientRect();
  const origin = container.getBoundingClientRect();
  const left = Math.max(a.left, b.left);
  const top = Math.max(a.top, b.top);
  const right = Math.min(a.right, b.right);
  const bottom = Math.min(a.bottom, b.bottom);
  if (right <= left || bottom <= top) return null;
  return { left: left - origin.left, top: top - origin.top, width: right - left, height: bottom - top };
}

export function TableHandles({ editor, container }: { editor: Editor; container: RefObject<HTMLElement | null> }) {
  const [frame, setFrame] = useState<Frame | null>(null);
  const measure = useCallback(() => {
    const area = container.current;
    setFrame(area && !editor.isDestroyed ? tableFrame(editor, area) : null);
  }, [editor, container]);

  useEffect(() => {
    const clear = () => setFrame(null);
    const events = ["selectionUpdate", "transaction", "focus"] as const;
    for (const name of events) editor.on(name, measure);
    editor.on("blur", clear);
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(editor.view.dom);
    return () => {
      for (const name of events) editor.off(name, measure);
      editor.off("blur", clear);
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
      observer?.disconnect();
    };
  }, [editor, measure]);

  if (!frame || !editor.isEditable) return null;
  const add = (action: () => boolean) => (event: React.MouseEvent) => {
    event.preventDefault();
    action();
    requestAnimationFrame(measure);
  };
  return (
    <>
      <button
        type="button"
        className="table-handle table-handle--column"
        style={{ left: frame.left + frame.width + GAP, top: frame.top, width: STRIP, height: frame.height }}
        aria-label={t("notes:blockeditor.addColumn")}
        title={t("notes:blockeditor.addColumn")}
        onMouseDown={add(() => editor.chain().addColumnAfter().run())}
      >
        +
      </button>
      <button
        type="button"
        className="table-handle table-handle--row"
        style={{ left: frame.left, top: frame.top + frame.height + GAP, width: frame.width, height: STRIP }}
        aria-label={t("notes:blockeditor.addRow")}
        title={t("notes:blockeditor.addRow")}
        onMouseDown={add(() => editor.chain().addRowAfter().run())}
      >
        +
      </button>
    </>
  );
}
