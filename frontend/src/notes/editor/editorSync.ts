// Keeping a note's editor in step with what is stored and shared: a change from
// elsewhere replaced in without losing the caret, a shared document seeded
// from the stored blocks, and the caret read in before a remote edit.
import type { Editor } from "@tiptap/core";
import { useEffect, type MutableRefObject } from "react";
import { blocksToBody, blocksToDoc, docToBlocks } from "../blocks/blockDocument";
import { blockType } from "../blocks/blockRegistry";
import type { NoteBlock } from "../noteRecord";
import type { NoteCollabProvider } from "../collab/noteCollabProvider";

export const COLLAB_FIELD = "default";
const SEED_DELAY_MS = 700;

const markdownOf = (block: NoteBlock) => blockType(block.type)?.toMarkdown(block) ?? "";

/** Lets a block's "touched" animation run again, so what is new flashes. */
function flashTouched(element: HTMLElement): void {
  element.classList.remove("note-block-touched");
  void element.offsetWidth;
  element.classList.add("note-block-touched");
  element.addEventListener("animationend", () => element.classList.remove("note-block-touched"), { once: true });
}

/**
 * Blocks changed elsewhere (another window, the assistant): the content is
 * replaced, the caret and focus kept, and each block that is new flashes.
 * `lastBody` holds the body the editor last reported or took in.
 */
export function useExternalBlocks(
  editor: Editor | null,
  blocks: NoteBlock[],
  shared: boolean,
  lastBody: MutableRefObject<string>,
  onTaken: (changed: number) => void,
): void {
  useEffect(() => {
    if (!editor || shared) return;
    const body = blocksToBody(blocks);
    if (body === lastBody.current) return;
    lastBody.current = body;
    const before = new Set(docToBlocks(editor).map(markdownOf));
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
      if (!block || before.has(markdownOf(block))) return;
      changed += 1;
      const element = editor.view.nodeDOM(offset);
      if (element instanceof HTMLElement) flashTouched(element);
    });
    onTaken(changed);
  }, [editor, blocks, shared]);
}

/**
 * A shared note's document is filled from the stored blocks only once the
 * backend has answered the latest connection and the document is still empty.
 */
export function useCollabSeed(editor: Editor | null, provider: NoteCollabProvider | undefined, storedBlocks: () => NoteBlock[]): void {
  useEffect(() => {
    if (!editor || !provider) return;
    const fragment = provider.doc.getXmlFragment(COLLAB_FIELD);
    let waited = false;
    const trySeed = () => {
      if (!waited || !provider.synced || fragment.length > 0 || editor.isDestroyed) return;
      editor.commands.setContent(blocksToDoc(editor, storedBlocks()), true);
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
  }, [editor, provider]);
}

/** Takes in what the page holds but the editor has not read yet: a moved selection or typed text. */
function readPendingSelection(editor: Editor): void {
  (editor.view as unknown as { domObserver: { forceFlush(readSelection: boolean): void } }).domObserver.forceFlush(true);
}

/**
 * A caret the user has just placed may not have reached the editor's state
 * yet (the browser reports selection changes a moment later). A remote edit
 * applied then would put the caret back where the state still has it, and the
 * next key would land there; so the page's selection is read in first.
 */
export function useSelectionReadBeforeRemoteEdits(editor: Editor | null, provider: NoteCollabProvider | undefined): void {
  useEffect(() => {
    if (!editor || !provider) return;
    return provider.onBeforeRemoteUpdate(() => {
      if (!editor.isDestroyed) readPendingSelection(editor);
    });
  }, [editor, provider]);
}
