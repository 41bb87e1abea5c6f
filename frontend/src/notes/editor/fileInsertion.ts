// Images and documents entering a note: each becomes a node at once, marked
// with an upload token, and is filled in when its upload ends. An image that
// cannot be uploaded is kept on this device instead.
import { Extension, type Editor } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { t } from "../../appearance/i18n";
import { attachmentSrc } from "../attachments/attachmentSources";
import {
  ATTACHMENT_SIZE_LIMIT,
  documentMimeOf,
  filesOf,
  formatBytes,
  isImageFile,
  UPLOADABLE_IMAGE_TYPES,
  uploadAttachment,
  withMime,
} from "../attachments/attachmentFiles";
import { storeLocalImage } from "../attachments/imageStore";
import { newId } from "../noteRecord";

function findUploading(editor: Editor, token: string): { pos: number; attrs: Record<string, unknown> } | null {
  if (editor.isDestroyed) return null;
  let found: { pos: number; attrs: Record<string, unknown> } | null = null;
  editor.state.doc.descendants((node, pos) => {
    if (found) return false;
    if (node.attrs.uploadToken === token) found = { pos, attrs: node.attrs };
    return true;
  });
  return found;
}

export function patchUploadingNode(editor: Editor, token: string, attrs: Record<string, unknown>): void {
  const target = findUploading(editor, token);
  if (!target) return;
  editor.view.dispatch(editor.state.tr.setNodeMarkup(target.pos, undefined, { ...target.attrs, ...attrs }));
}

export function removeUploadingNode(editor: Editor, token: string): void {
  const target = findUploading(editor, token);
  if (!target) return;
  const node = editor.state.doc.nodeAt(target.pos);
  if (node) editor.view.dispatch(editor.state.tr.delete(target.pos, target.pos + node.nodeSize));
}

function insertAt(editor: Editor, content: Record<string, unknown>, position?: number): void {
  const chain = editor.chain().focus();
  (position === undefined ? chain.insertContent(content) : chain.insertContentAt(position, content)).run();
}

/** Uploads an image, or keeps it on this device; gives up only when both fail. */
export async function settleImage(editor: Editor, token: string, file: File): Promise<void> {
  if (UPLOADABLE_IMAGE_TYPES.includes(file.type) && file.size <= ATTACHMENT_SIZE_LIMIT) {
    try {
      const meta = await uploadAttachment(file);
      patchUploadingNode(editor, token, { src: attachmentSrc(meta.id), uploadToken: null });
      return;
    } catch (error) {
      console.warn("[zintra] image upload failed, keeping it on this device:", error);
    }
  }
  try {
    patchUploadingNode(editor, token, { src: await storeLocalImage(file), uploadToken: null });
  } catch (error) {
    console.warn("[zintra] image could not be kept:", error);
    removeUploadingNode(editor, token);
  }
}

export function insertImage(editor: Editor, file: File, position?: number): void {
  const token = newId("up-");
  insertAt(editor, { type: "image", attrs: { src: null, alt: file.name, uploadToken: token } }, position);
  void settleImage(editor, token, file);
}

export function documentError(file: File): string | null {
  if (!documentMimeOf(file)) return t("notes:attachments.cantAttach");
  if (file.size > ATTACHMENT_SIZE_LIMIT) return t("notes:attachments.tooLarge", { limit: formatBytes(ATTACHMENT_SIZE_LIMIT) });
  return null;
}

export function insertDocument(editor: Editor, file: File, position?: number): void {
  const mime = documentMimeOf(file);
  const error = documentError(file);
  const token = error ? null : newId("up-");
  insertAt(
    editor,
    {
      type: "file",
      attrs: { attachmentId: "", name: file.name, mime: mime ?? file.type, sizeBytes: file.size, uploadToken: token, error },
    },
    position,
  );
  if (!token || !mime) return;
  uploadAttachment(withMime(file, mime)).then(
    (meta) =>
      patchUploadingNode(editor, token, {
        attachmentId: meta.id,
        name: meta.fileName,
        mime: meta.mime,
        sizeBytes: meta.sizeBytes,
        uploadToken: null,
        error: null,
      }),
    () => patchUploadingNode(editor, token, { uploadToken: null, error: t("notes:attachments.uploadFailed") }),
  );
}

/** Inserts each image or document in order; true when anything was inserted. */
export function insertFiles(editor: Editor, files: readonly File[], position?: number): boolean {
  let inserted = false;
  let at = position;
  for (const file of files) {
    if (isImageFile(file)) insertImage(editor, file, at);
    else if (documentMimeOf(file)) insertDocument(editor, file, at);
    else continue;
    inserted = true;
    if (at !== undefined) at += 1;
  }
  return inserted;
}

/** The File entry of the slash menu: an image as an image, anything else as a document. */
export function insertChosenFile(editor: Editor, file: File): void {
  if (isImageFile(file)) insertImage(editor, file);
  else insertDocument(editor, file);
}

export const AttachmentDrop = Extension.create({
  name: "attachmentDrop",
  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: new PluginKey("attachmentDrop"),
        props: {
          handleDrop(view, event) {
            const files = filesOf(event.dataTransfer);
            if (files.length === 0) return false;
            const position = view.posAtCoords({ left: event.clientX, top: event.clientY })?.pos;
            if (!insertFiles(editor, files, position)) return false;
            event.preventDefault();
            return true;
          },
          handlePaste(_view, event) {
            const files = filesOf(event.clipboardData);
            if (files.length === 0) return false;
            return insertFiles(editor, files);
          },
        },
      }),
    ];
  },
});
