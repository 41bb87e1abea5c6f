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
import { addChatReference } from "../../frame/referenceBus";
import { excerptReference } from "../../assistant/references/referenceLines";
import { useContextMenuController, type ContextMenuItem } from "../../widgets/ContextMenu";
import { allBlockTypes, blockType, blockTypeForNode, type BlockType } from "../blocks/blockRegistry";
import { blocksToBody, blocksToDoc, docToBlocks } from "../blocks/blockDocument";
import { fileInsertion } from "../blocks/blockTypes";
import { hasFiles, pickFile, DOCUMENT_ACCEPT } from "../attachments/attachmentFiles";
import type { NoteCollabProvider } from "../collab/noteCollabProvider";
import { renderCollabCaret, renderCollabSelection } from "../collab/presence";
import { noteLink } from "../noteFilters";
import type { NoteBlock } from "../noteRecord";
import { ListMenu, LinkPrompt, linkPickerItems, slashItems, type LinkPromptState, type MenuPlace } from "./EditorMenus";
import { AttachmentDrop, insertChosenFile, insertFiles } from "./fileInsertion";
import { outlineOf, sameOutline, type OutlineEntry } from "./headingOutline";
import { noteExtensions } from "./noteExtensions";
import { NODE_VIEW_EXTENSIONS } from "./NodeViews";
import { BlockHandle } from "./BlockHandle";
import { SelectionToolbar } from "./SelectionToolbar";
import { TableHandles } from "./TableHandles";
import "../../styles/richText.css";

export interface LinkTarget {
  id: string;
  title: string;
}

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

export const COLLAB_FIELD = "default";
const SEED_DELAY_MS = 700;

// Until an editor holds its note's content, its empty document is not the note:
// nothing it reports before then may be saved.
const readyEditors = new WeakSet<Editor>();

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

function textBetween(editor: Editor, from: number, to: number): string {
  return from < to ? editor.state.doc.textBetween(from, to, "\n", "\n") : "";
}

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

/** Takes in what the page holds but the editor has not read yet: a moved selection or typed text. */
function readPendingSelection(editor: Editor): void {
  (editor.view as unknown as { domObserver: { forceFlush(readSelection: boolean): void } }).domObserver.forceFlush(true);
}

export const BlockEditor = forwardRef<BlockEditorHandle, Props>(function BlockEditor(props, ref) {
  const { blocks, notes, autoFocus, editable = true, collab } = props;
  const latest = useRef(props);
  latest.current = props;
  const lastBody = useRef(blocksToBody(blocks));
  const outline = useRef<OutlineEntry[]>([]);

  const [slash, setSlash] = useState<SlashState | null>(null);
  const [picker, setPicker] = useState<PickerState | null>(null);
  const [linkPrompt, setLinkPrompt] = useState<LinkPromptState | null>(null);
  const menus = useRef({ slash, picker });
  menus.current = { slash, picker };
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
      handleKeyDown: (_view, event) => handleMenuKey(event),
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
      if (isChangeOrigin(transaction)) {
        reportOutline(changed);
        return;
      }
      updateMenus(changed);
      const next = docToBlocks(changed);
      const body = blocksToBody(next);
      lastBody.current = body;
      latest.current.onChange(next, body);
      reportOutline(changed);
    },
  });

  useEffect(() => {
    if (editor && editor.isEditable !== editable) editor.setEditable(editable, false);
  }, [editor, editable]);

  // Changes from elsewhere: replace the content, keep the caret, flash what is new.
  useEffect(() => {
    if (!editor || collab) return;
    const body = blocksToBody(blocks);
    if (body === lastBody.current) return;
    lastBody.current = body;
    const before = new Set<string>();
    for (const block of docToBlocks(editor)) before.add(blockType(block.type)?.toMarkdown(block) ?? "");
    const { from, to } = editor.state.selection;
    const hadFocus = editor.isFocused;
    editor.commands.setContent(blocksToDoc(editor, blocks), false);
    const size = editor.state.doc.content.size;
    editor.commands.setTextSelection({ from: Math.min(from, size), to: Math.min(to, size) });
    if (hadFocus) editor.view.focus();
    let changed = 0;
    const now = docToBlocks(editor);
    editor.state.doc.forEach((_node, offset, index) => {
      const block = now[index];
      if (!block || before.has(blockType(block.type)?.toMarkdown(block) ?? "")) return;
      changed += 1;
      const element = editor.view.nodeDOM(offset);
      if (element instanceof HTMLElement) {
        element.classList.remove("note-block-touched");
        void element.offsetWidth;
        element.classList.add("note-block-touched");
        element.addEventListener("animationend", () => element.classList.remove("note-block-touched"), { once: true });
      }
    });
    reportOutline(editor);
    latest.current.onExternalChange?.({ changed });
  }, [editor, blocks, collab]);

  // A shared note's document is filled from the stored blocks only once the
  // backend has answered the latest connection and the document is still empty.
  useEffect(() => {
    if (!editor || !collab) return;
    const provider = collab.provider;
    const fragment = provider.doc.getXmlFragment(COLLAB_FIELD);
    let waited = false;
    const trySeed = () => {
      if (!waited || !provider.synced || fragment.length > 0 || editor.isDestroyed) return;
      editor.commands.setContent(blocksToDoc(editor, latest.current.blocks), true);
    };
    const timer = setTimeout(() => {
      waited = true;
      trySeed();
    }, SEED_DELAY_MS);
    const stop = provider.onSynced(trySeed);
    return () => {
      clearTimeout(timer);
      stop();
    };
  }, [editor, collab]);

  // A caret the user has just placed may not have reached the editor's state
  // yet (the browser reports selection changes a moment later). A remote edit
  // applied then would put the caret back where the state still has it, and the
  // next key would land there; so the page's selection is read in first.
  useEffect(() => {
    if (!editor || !collab) return;
    return collab.provider.onBeforeRemoteUpdate(() => {
      if (!editor.isDestroyed) readPendingSelection(editor);
    });
  }, [editor, collab]);

  // The File entry of the slash menu needs the chooser of this window.
  useEffect(() => {
    fileInsertion.run = (target) => pickFile(`image/*,${DOCUMENT_ACCEPT}`, (file) => insertChosenFile(target, file));
  }, []);

  function updateMenus(current: Editor): void {
    const caret = current.state.selection.from;
    const open = menus.current;
    if (open.slash) {
      const query = textBetween(current, open.slash.atPos + 1, caret);
      if (caret <= open.slash.atPos || /\s/.test(query)) setSlash(null);
      else if (query !== open.slash.query) setSlash({ ...open.slash, query, index: 0 });
    }
    if (open.picker) {
      const query = textBetween(current, open.picker.fromPos + open.picker.markerLen, caret);
      if (caret < open.picker.fromPos + open.picker.markerLen || /[\n\]]/.test(query)) setPicker(null);
      else if (query !== open.picker.query) setPicker({ ...open.picker, query, index: 0 });
    }
  }

  function chooseSlash(type: BlockType): void {
    if (!editor || !slash) return;
    editor.chain().focus().deleteRange({ from: slash.atPos, to: editor.state.selection.from }).run();
    setSlash(null);
    if (type.type === "noteLink") {
      if (notes.length > 0) setPicker({ ...caretPlace(editor), fromPos: editor.state.selection.from, markerLen: 0, query: "", index: 0 });
      return;
    }
    type.insert?.(editor);
  }

  function chooseNote(target: LinkTarget): void {
    if (!editor || !picker) return;
    const title = target.title || t("notes:misc.untitled");
    editor
      .chain()
      .focus()
      .deleteRange({ from: picker.fromPos, to: editor.state.selection.from })
      .insertContent([
        { type: "text", text: title, marks: [{ type: "link", attrs: { href: noteLink(target.id) } }] },
        { type: "text", text: " " },
      ])
      .run();
    setPicker(null);
  }

  function handleMenuKey(event: KeyboardEvent): boolean {
    const { slash: openSlash, picker: openPicker } = menus.current;
    const current = editor ?? null;
    if (openSlash) {
      const items = slashItems(allBlockTypes(), openSlash.query);
      if (items.length === 0) return false;
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        const index = Math.max(0, Math.min(items.length - 1, openSlash.index + (event.key === "ArrowDown" ? 1 : -1)));
        setSlash({ ...openSlash, index });
        return true;
      }
      if (event.key === "Enter") {
        chooseSlash(items[openSlash.index]);
        return true;
      }
      if (event.key === "Escape") {
        setSlash(null);
        return true;
      }
    }
    if (openPicker) {
      const items = linkPickerItems(latest.current.notes, openPicker.query);
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        const index = Math.max(0, Math.min(items.length - 1, openPicker.index + (event.key === "ArrowDown" ? 1 : -1)));
        setPicker({ ...openPicker, index });
        return true;
      }
      if (event.key === "Enter" && items[openPicker.index]) {
        chooseNote(items[openPicker.index]);
        return true;
      }
      if (event.key === "Escape") {
        setPicker(null);
        return true;
      }
    }
    if (!current) return false;
    if (event.key === "/") {
      setTimeout(() => {
        if (current.isDestroyed) return;
        setSlash({ ...caretPlace(current), atPos: current.state.selection.from - 1, query: "", index: 0 });
      });
    } else if (event.key === "[" && latest.current.notes.length > 0) {
      setTimeout(() => {
        if (current.isDestroyed) return;
        const caret = current.state.selection.from;
        if (textBetween(current, Math.max(0, caret - 2), caret) === "[[")
          setPicker({ ...caretPlace(current), fromPos: caret - 2, markerLen: 2, query: "", index: 0 });
      });
    }
    return false;
  }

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
      left: end.left,
      top: end.bottom + 10,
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

  function blockMenuItems(pos: number): ContextMenuItem[] {
    if (!editor) return [];
    const node = editor.state.doc.nodeAt(pos);
    if (!node) return [];
    const definition = blockTypeForNode(node.type.name);
    const own = definition?.contextMenuItems?.({ editor, node, pos, refresh: () => {} }) ?? [];
    const items: ContextMenuItem[] = [...own];
    if (own.length > 0) items.push({ id: "sep", type: "separator" });
    const noteRef = latest.current.noteRef;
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

  function openBlockMenu(pos: number, event: Parameters<typeof contextMenu.openAt>[0]): void {
    if (!editor) return;
    const node = editor.state.doc.nodeAt(pos);
    const definition = node ? blockTypeForNode(node.type.name) : undefined;
    if (node?.isAtom) editor.commands.setNodeSelection(pos);
    else editor.commands.setTextSelection(Math.min(pos + 1, editor.state.doc.content.size));
    contextMenu.openAt(event, {
      contextMenuTitle: definition ? t(`notes:blocks.${definition.type}`) : t("notes:blockeditor.block"),
      getContextMenuItems: () => blockMenuItems(pos),
    });
  }

  /** A right-click inside selected text offers it to the chat, before the block's own items. */
  function openSelectionMenu(at: number, event: Parameters<typeof contextMenu.openAt>[0]): boolean {
    const noteRef = latest.current.noteRef;
    if (!editor || !noteRef) return false;
    const { from, to, empty } = editor.state.selection;
    if (empty || at < from || at > to) return false;
    const text = textBetween(editor, from, to);
    if (text.trim() === "") return false;
    contextMenu.openAt(event, {
      contextMenuTitle: t("notes:blockeditor.selection"),
      getContextMenuItems: () => [
        { id: "ask", label: t("notes:blockeditor.askZintra"), onSelect: () => addChatReference(excerptReference(noteRef.id, text)) },
        { id: "sep-selection", type: "separator" },
        ...blockMenuItems(topLevelPos(from)),
      ],
    });
    return true;
  }

  /** The top-level block holding a document position. */
  function topLevelPos(pos: number): number {
    if (!editor) return 0;
    const resolved = editor.state.doc.resolve(Math.min(pos, editor.state.doc.content.size));
    return resolved.depth === 0 ? pos : resolved.before(1);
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

  const slashList = slash ? slashItems(allBlockTypes(), slash.query) : [];
  const pickerList = picker ? linkPickerItems(notes, picker.query) : [];

  return (
    <div
      ref={frame}
      className="note-editor"
      onContextMenu={(event) => {
        if (!editor || !editor.view.dom.contains(event.target as Node)) return;
        const keyboard = event.clientX === 0 && event.clientY === 0;
        const at = keyboard ? editor.state.selection.from : editor.view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos;
        if (at === undefined || openSelectionMenu(at, event)) return;
        openBlockMenu(topLevelPos(at), event);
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
          onOpenMenu={(element, event) => openBlockMenu(topLevelPos(editor.view.posAtDOM(element, 0)), event)}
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
          onChoose={chooseSlash}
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
          onChoose={chooseNote}
        />
      )}
      {linkPrompt && <LinkPrompt prompt={linkPrompt} onApply={applyLink} onCancel={() => setLinkPrompt(null)} />}
    </div>
  );
});
