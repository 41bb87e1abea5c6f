// The menus typing opens in a note: "/" for the block types, "[[" for a link
// to another note. Each follows the text typed after its marker and closes
// when the caret leaves it.
import type { Editor } from "@tiptap/core";
import { useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { allBlockTypes, type BlockType } from "../blocks/blockRegistry";
import { noteLink } from "../noteFilters";
import { textBetween, type LinkTarget } from "./blockMenus";
import { linkPickerItems, slashItems, type MenuPlace } from "./EditorMenus";

interface SlashState extends MenuPlace {
  atPos: number;
  query: string;
  index: number;
}

interface PickerState extends MenuPlace {
  fromPos: number;
  markerLen: number;
  query: string;
  index: number;
}

function caretPlace(editor: Editor): MenuPlace {
  const coords = editor.view.coordsAtPos(editor.state.selection.from);
  return { left: coords.left, top: coords.bottom + 4 };
}

/** The highlighted item after an arrow key, kept within the list. */
const stepped = (index: number, key: string, count: number) => Math.max(0, Math.min(count - 1, index + (key === "ArrowDown" ? 1 : -1)));

export function useInsertMenus(notes: () => LinkTarget[]) {
  const [slash, setSlash] = useState<SlashState | null>(null);
  const [picker, setPicker] = useState<PickerState | null>(null);
  // Key handlers are bound once with the editor; they read the menus as they are now.
  const open = useRef({ slash, picker });
  open.current = { slash, picker };

  /** Follows an edit: the query typed after a marker, or the menu closed. */
  function follow(editor: Editor): void {
    const caret = editor.state.selection.from;
    const { slash: openSlash, picker: openPicker } = open.current;
    if (openSlash) {
      const query = textBetween(editor, openSlash.atPos + 1, caret);
      if (caret <= openSlash.atPos || /\s/.test(query)) setSlash(null);
      else if (query !== openSlash.query) setSlash({ ...openSlash, query, index: 0 });
    }
    if (openPicker) {
      const query = textBetween(editor, openPicker.fromPos + openPicker.markerLen, caret);
      if (caret < openPicker.fromPos + openPicker.markerLen || /[\n\]]/.test(query)) setPicker(null);
      else if (query !== openPicker.query) setPicker({ ...openPicker, query, index: 0 });
    }
  }

  function chooseSlash(editor: Editor | null, type: BlockType): void {
    const openSlash = open.current.slash;
    if (!editor || !openSlash) return;
    editor.chain().focus().deleteRange({ from: openSlash.atPos, to: editor.state.selection.from }).run();
    setSlash(null);
    if (type.type === "noteLink") {
      if (notes().length > 0) setPicker({ ...caretPlace(editor), fromPos: editor.state.selection.from, markerLen: 0, query: "", index: 0 });
      return;
    }
    type.insert?.(editor);
  }

  function chooseNote(editor: Editor | null, target: LinkTarget): void {
    const openPicker = open.current.picker;
    if (!editor || !openPicker) return;
    const title = target.title || t("notes:misc.untitled");
    editor
      .chain()
      .focus()
      .deleteRange({ from: openPicker.fromPos, to: editor.state.selection.from })
      .insertContent([
        { type: "text", text: title, marks: [{ type: "link", attrs: { href: noteLink(target.id) } }] },
        { type: "text", text: " " },
      ])
      .run();
    setPicker(null);
  }

  /** Arrows, Enter and Escape while a menu is open; "/" and "[[" open one. True when the key was taken. */
  function handleKey(editor: Editor | null, event: KeyboardEvent): boolean {
    const { slash: openSlash, picker: openPicker } = open.current;
    if (openSlash) {
      const items = slashItems(allBlockTypes(), openSlash.query);
      if (items.length === 0) return false;
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        setSlash({ ...openSlash, index: stepped(openSlash.index, event.key, items.length) });
        return true;
      }
      if (event.key === "Enter") {
        chooseSlash(editor, items[openSlash.index]);
        return true;
      }
      if (event.key === "Escape") {
        setSlash(null);
        return true;
      }
    }
    if (openPicker) {
      const items = linkPickerItems(notes(), openPicker.query);
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        setPicker({ ...openPicker, index: stepped(openPicker.index, event.key, items.length) });
        return true;
      }
      if (event.key === "Enter" && items[openPicker.index]) {
        chooseNote(editor, items[openPicker.index]);
        return true;
      }
      if (event.key === "Escape") {
        setPicker(null);
        return true;
      }
    }
    if (!editor) return false;
    // The marker is in the document only after this key has been handled.
    if (event.key === "/") {
      setTimeout(() => {
        if (editor.isDestroyed) return;
        setSlash({ ...caretPlace(editor), atPos: editor.state.selection.from - 1, query: "", index: 0 });
      });
    } else if (event.key === "[" && notes().length > 0) {
      setTimeout(() => {
        if (editor.isDestroyed) return;
        const caret = editor.state.selection.from;
        if (textBetween(editor, Math.max(0, caret - 2), caret) === "[[")
          setPicker({ ...caretPlace(editor), fromPos: caret - 2, markerLen: 2, query: "", index: 0 });
      });
    }
    return false;
  }

  return { slash, picker, follow, chooseSlash, chooseNote, handleKey };
}
