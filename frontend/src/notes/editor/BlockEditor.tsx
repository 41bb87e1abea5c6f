// The rich-text surface of a note: shows its blocks, reports every local edit
// as blocks and body, takes changes from elsewhere without losing the caret,
// and offers the slash menu, note links, the link prompt and block menus. In
// a shared note it edits the shared document instead of the block list.
import { isChangeOrigin } from "@tiptap/extension-collaboration";
import Collaboration from "@tiptap/extension-collaboration";
import CollaborationCursor from "@tiptap/extension-collaboration-cursor";
import type { Editor, JSONContent } from "@tiptap/core";
import { EditorContent, useEditor } from "@tiptap/react";
import { forwardRef, useEffect, useImperativeHandle, useMemo, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { useContextMenuController } from "../../widgets/ContextMenu";
import { allBlockTypes } from "../blocks/blockRegistry";
import { blocksToBody, blocksToDoc, docToBlocks } from "../blocks/blockDocument";
import { fileInsertion } from "../blocks/blockTypes";
import { hasFiles, pickFile, DOCUMENT_ACCEPT } from "../attachments/attachmentFiles";
import type { NoteCollabProvider } from "../collab/noteCollabProvider";
import { renderCollabCaret, renderCollabSelection } from "../collab/presence";
import type { NoteBlock } from "../noteRecord";
import { openBlockMenu, openSelectionMenu, textBetween, topLevelPos, type LinkTarget } from "./blockMenus";
import { ListMenu, LinkPrompt, linkPickerItems, slashItems, type LinkPromptState } from "./EditorMenus";
import { COLLAB_FIELD, useCollabSeed, useExternalBlocks, useSelectionReadBeforeRemoteEdits } from "./editorSync";
import { useInsertMenus } from "./useInsertMenus";
import { AttachmentDrop, insertChosenFile, insertFiles } from "./fileInsertion";
import { outlineOf, sameOutline, type OutlineEntry } from "./headingOutline";
import { noteExtensions } from "./noteExtensions";
import { NODE_VIEW_EXTENSIONS } from "./NodeViews";
import { BlockHandle } from "./BlockHandle";
import { SelectionToolbar } from "./SelectionToolbar";
import { TableHandles } from "./TableHandles";
import "../../styles/richText.css";

export interface CollabProps {
  provider: NoteCollabProvider;
  user: { name: string; color: string };
}

export interface BlockEditorHandle {
  containsTarget(node: Node | null): boolean;
  focusTrailingTextBlock(): void;
  insertFilesAt(files: File[], x: number, y: number): void;
}

interface Props {
  blocks: NoteBlock[];
  onChange(blocks: NoteBlock[], body: string): void;
  onExternalChange?(change: { changed: number }): void;
  notes: LinkTarget[];
  noteRef?: LinkTarget;
  onOutlineChange?(outline: OutlineEntry[]): void;
  autoFocus?: boolean;
  editable?: boolean;
  collab?: CollabProps;
}

export { COLLAB_FIELD };
export type { LinkTarget };

// Until an editor holds its note's content, its empty document is not the note:
// nothing it reports before then may be saved.
const readyEditors = new WeakSet<Editor>();

/**
 * Puts a note's content in as it is opened: not an edit to undo, and not
 * scanned for web addresses to link, which in a long note costs more than
 * showing it.
 */
function loadDocument(editor: Editor, doc: JSONContent): void {
  const content = editor.schema.nodeFromJSON(doc).content;
  const tr = editor.state.tr.replaceWith(0, editor.state.doc.content.size, content);
  editor.view.dispatch(tr.setMeta("addToHistory", false).setMeta("preventAutolink", true).setMeta("preventUpdate", true));
}

function focusTrailingTextBlock(editor: Editor): void {
  const last = editor.state.doc.lastChild;
  if (last && last.type.name === "paragraph" && last.childCount === 0) {
    editor.commands.focus("end");
    return;
  }
  editor.chain().insertContentAt(editor.state.doc.content.size, { type: "paragraph" }).focus("end").run();
}

export const BlockEditor = forwardRef<BlockEditorHandle, Props>(function BlockEditor(props, ref) {
  const { blocks, notes, autoFocus, editable = true, collab } = props;
  const latest = useRef(props);
  latest.current = props;
  const lastBody = useRef(blocksToBody(blocks));
  const outline = useRef<OutlineEntry[]>([]);

  const menus = useInsertMenus(() => latest.current.notes);
  const [linkPrompt, setLinkPrompt] = useState<LinkPromptState | null>(null);
  const editorNow = useRef<Editor | null>(null);
  const contextMenu = useContextMenuController();
  const frame = useRef<HTMLDivElement>(null);

  const reportOutline = (editor: Editor) => {
    const next = outlineOf(editor.state.doc);
    if (sameOutline(next, outline.current)) return;
    outline.current = next;
    latest.current.onOutlineChange?.(next);
  };

  const extensions = useMemo(
    () =>
      noteExtensions({
        collaborative: !!collab,
        placeholder: t("notes:blockeditor.placeholder"),
        replacing: NODE_VIEW_EXTENSIONS,
        extra: [
          AttachmentDrop,
          ...(collab
            ? [
                Collaboration.configure({ document: collab.provider.doc, field: COLLAB_FIELD }),
                CollaborationCursor.configure({
                  provider: collab.provider,
                  user: collab.user,
                  render: renderCollabCaret,
                  selectionRender: renderCollabSelection,
                }),
              ]
            : []),
        ],
      }),
    // The editor is made once per note and mode; the page keys it on both.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const editor = useEditor({
    extensions,
    editable,
    shouldRerenderOnTransaction: false,
    editorProps: {
      attributes: { spellcheck: "false", class: "rich-text note-editor__content", "data-testid": "note-editor" },
      handleKeyDown: (_view, event) => menus.handleKey(editorNow.current, event),
    },
    onCreate: ({ editor: created }) => {
      if (!collab) {
        loadDocument(created, blocksToDoc(created, blocks));
        lastBody.current = blocksToBody(blocks);
      }
      readyEditors.add(created);
      reportOutline(created);
      if (autoFocus) created.commands.focus("start");
    },
    onUpdate: ({ editor: changed, transaction }) => {
      if (!readyEditors.has(changed) || !transaction.docChanged) return;
      const remote = isChangeOrigin(transaction);
      if (!remote) menus.follow(changed);
      const next = docToBlocks(changed);
      const body = blocksToBody(next);
      // Another person's edit is saved here too: the note's record outlives the room, and each
      // window's own last save may lack the other's last words.
      if (!remote || (changed.isEditable && body !== lastBody.current)) {
        lastBody.current = body;
        latest.current.onChange(next, body);
      }
      reportOutline(changed);
    },
  });

  useEffect(() => {
    if (editor && editor.isEditable !== editable) editor.setEditable(editable, false);
  }, [editor, editable]);

  editorNow.current = editor;

  useExternalBlocks(editor, blocks, !!collab, lastBody, (changed) => {
    if (!editor) return;
    reportOutline(editor);
    latest.current.onExternalChange?.({ changed });
  });
  useCollabSeed(editor, collab?.provider, () => latest.current.blocks);
  useSelectionReadBeforeRemoteEdits(editor, collab?.provider);

  // The File entry of the slash menu needs the chooser of this window.
  useEffect(() => {
    fileInsertion.run = (target) => pickFile(`image/*,${DOCUMENT_ACCEPT}`, (file) => insertChosenFile(target, file));
  }, []);

  function openLinkPrompt(): void {
    if (!editor) return;
    editor.chain().extendMarkRange("link").run();
    const { from, to } = editor.state.selection;
    const end = editor.view.coordsAtPos(to);
    setLinkPrompt({
      from,
      to,
      href: String(editor.getAttributes("link").href ?? ""),
      text: textBetween(editor, from, to),
      anchor: { left: end.left, top: end.top, width: 0, height: end.bottom - end.top },
    });
  }

  function applyLink(href: string, text: string): void {
    if (!editor || !linkPrompt) return;
    const { from, to } = linkPrompt;
    const chain = editor.chain().focus();
    if (from < to) chain.setTextSelection({ from, to }).extendMarkRange("link").setLink({ href }).run();
    else chain.insertContentAt(from, { type: "text", text: text.trim() || href, marks: [{ type: "link", attrs: { href } }] }).run();
    setLinkPrompt(null);
  }

  useImperativeHandle(
    ref,
    () => ({
      containsTarget: (node) => !!node && !!editor && editor.view.dom.contains(node),
      focusTrailingTextBlock: () => editor && focusTrailingTextBlock(editor),
      insertFilesAt: (files, x, y) => {
        if (!editor) return;
        const position = editor.view.posAtCoords({ left: x, top: y })?.pos;
        insertFiles(editor, files, position ?? editor.state.doc.content.size);
      },
    }),
    [editor],
  );

  const { slash, picker } = menus;
  const slashList = slash ? slashItems(allBlockTypes(), slash.query) : [];
  const pickerList = picker ? linkPickerItems(notes, picker.query) : [];
  const openBlockMenuAt = (pos: number, event: Parameters<typeof contextMenu.openAt>[0]) =>
    editor && openBlockMenu(editor, contextMenu, topLevelPos(editor, pos), event, latest.current.noteRef);

  return (
    <div
      ref={frame}
      className="note-editor"
      onContextMenu={(event) => {
        if (!editor || !editor.view.dom.contains(event.target as Node)) return;
        const keyboard = event.clientX === 0 && event.clientY === 0;
        const at = keyboard ? editor.state.selection.from : editor.view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos;
        if (at === undefined || openSelectionMenu(editor, contextMenu, at, event, latest.current.noteRef)) return;
        openBlockMenuAt(at, event);
      }}
      onDragOver={(event) => {
        if (hasFiles(event.dataTransfer)) {
          event.preventDefault();
          event.dataTransfer.dropEffect = "copy";
        }
      }}
      onMouseDown={(event) => {
        // A press below the last block puts the caret in a trailing empty line.
        if (!editor || event.button !== 0 || event.target !== event.currentTarget) return;
        event.preventDefault();
        focusTrailingTextBlock(editor);
      }}
      data-note-editor
    >
      <EditorContent editor={editor} />
      {editor && editable && (
        <BlockHandle
          editor={editor}
          container={frame}
          onOpenMenu={(element, event) => openBlockMenuAt(editor.view.posAtDOM(element, 0), event)}
        />
      )}
      {editor && editable && <TableHandles editor={editor} container={frame} />}
      {editor && editable && <SelectionToolbar editor={editor} onRequestLink={openLinkPrompt} />}
      {slash && (
        <ListMenu
          place={slash}
          items={slashList}
          index={slash.index}
          label={(type) => t(`notes:blocks.${type.type}`)}
          icon={(type) => type.icon}
          onChoose={(type) => menus.chooseSlash(editor, type)}
        />
      )}
      {picker && (
        <ListMenu
          place={picker}
          heading={t("notes:blockeditor.linkToNote")}
          empty={t("notes:blockeditor.noMatchingNotes")}
          items={pickerList}
          index={picker.index}
          label={(target) => target.title || t("notes:misc.untitled")}
          onChoose={(target) => menus.chooseNote(editor, target)}
        />
      )}
      {linkPrompt && <LinkPrompt prompt={linkPrompt} onApply={applyLink} onCancel={() => setLinkPrompt(null)} />}
    </div>
  );
});
