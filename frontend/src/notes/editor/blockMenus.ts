// The context menus of a note's editor: a block's own items, offering it to
// the chat and deleting it; and for selected text, asking the chat about it.
import type { Editor } from "@tiptap/core";
import { t } from "../../appearance/i18n";
import { excerptReference } from "../../assistant/references/referenceLines";
import { addChatReference } from "../../frame/referenceBus";
import type { ContextMenuItem, useContextMenuController } from "../../widgets/ContextMenu";
import { blockTypeForNode } from "../blocks/blockRegistry";

type ContextMenu = ReturnType<typeof useContextMenuController>;
type MenuEvent = Parameters<ContextMenu["openAt"]>[0];
/** A note as links and references name it. */
export interface LinkTarget {
  id: string;
  title: string;
}

export function textBetween(editor: Editor, from: number, to: number): string {
  return from < to ? editor.state.doc.textBetween(from, to, "\n", "\n") : "";
}

/** The top-level block holding a document position. */
export function topLevelPos(editor: Editor, pos: number): number {
  const resolved = editor.state.doc.resolve(Math.min(pos, editor.state.doc.content.size));
  return resolved.depth === 0 ? pos : resolved.before(1);
}

function blockMenuItems(editor: Editor, pos: number, noteRef: LinkTarget | undefined): ContextMenuItem[] {
  const node = editor.state.doc.nodeAt(pos);
  if (!node) return [];
  const definition = blockTypeForNode(node.type.name);
  const own = definition?.contextMenuItems?.({ editor, node, pos, refresh: () => {} }) ?? [];
  const items: ContextMenuItem[] = [...own];
  if (own.length > 0) items.push({ id: "sep", type: "separator" });
  if (noteRef)
    items.push({
      id: "reference",
      label: t("notes:blockeditor.referenceInZintra"),
      onSelect: () => addChatReference({ type: "note", id: noteRef.id, label: noteRef.title || t("notes:misc.untitled") }),
    });
  items.push({
    id: "delete",
    label: t("notes:blockeditor.deleteBlock"),
    danger: true,
    onSelect: () => {
      const current = editor.state.doc.nodeAt(pos);
      if (current)
        editor
          .chain()
          .focus()
          .deleteRange({ from: pos, to: pos + current.nodeSize })
          .run();
    },
  });
  return items;
}

/** Selects the block at `pos` and opens its menu. */
export function openBlockMenu(editor: Editor, menu: ContextMenu, pos: number, event: MenuEvent, noteRef: LinkTarget | undefined): void {
  const node = editor.state.doc.nodeAt(pos);
  const definition = node ? blockTypeForNode(node.type.name) : undefined;
  if (node?.isAtom) editor.commands.setNodeSelection(pos);
  else editor.commands.setTextSelection(Math.min(pos + 1, editor.state.doc.content.size));
  menu.openAt(event, {
    contextMenuTitle: definition ? t(`notes:blocks.${definition.type}`) : t("notes:blockeditor.block"),
    getContextMenuItems: () => blockMenuItems(editor, pos, noteRef),
  });
}

/** A right-click inside selected text offers it to the chat, before the block's own items; false when it is not one. */
export function openSelectionMenu(
  editor: Editor,
  menu: ContextMenu,
  at: number,
  event: MenuEvent,
  noteRef: LinkTarget | undefined,
): boolean {
  if (!noteRef) return false;
  const { from, to, empty } = editor.state.selection;
  if (empty || at < from || at > to) return false;
  const text = textBetween(editor, from, to);
  if (text.trim() === "") return false;
  menu.openAt(event, {
    contextMenuTitle: t("notes:blockeditor.selection"),
    getContextMenuItems: () => [
      { id: "ask", label: t("notes:blockeditor.askZintra"), onSelect: () => addChatReference(excerptReference(noteRef.id, text)) },
      { id: "sep-selection", type: "separator" },
      ...blockMenuItems(editor, topLevelPos(editor, from), noteRef),
    ],
  });
  return true;
}
