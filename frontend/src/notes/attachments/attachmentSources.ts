// The source schemes inside note content that name an uploaded attachment or
// an image kept only on this device.
import type { NoteBlock } from "../noteRecord";

export const ATTACHMENT_PREFIX = "zintra-attachment://";
export const LOCAL_IMAGE_PREFIX = "zintra-img://";

export const attachmentSrc = (id: string) => `${ATTACHMENT_PREFIX}${id}`;
export const isAttachmentSrc = (src: unknown): src is string => typeof src === "string" && src.startsWith(ATTACHMENT_PREFIX);
export const attachmentIdOfSrc = (src: string) => (src.startsWith(ATTACHMENT_PREFIX) ? src.slice(ATTACHMENT_PREFIX.length) : src);
export const isLocalImageSrc = (src: unknown): src is string => typeof src === "string" && src.startsWith(LOCAL_IMAGE_PREFIX);

/** The attachments a note's blocks refer to, each once, in block order. */
export function attachmentIdsOfBlocks(blocks: readonly NoteBlock[] | undefined): string[] {
  const ids = new Set<string>();
  for (const block of blocks ?? []) {
    const props = block?.props ?? {};
    if (block?.type === "image" && isAttachmentSrc(props.src)) {
      const id = attachmentIdOfSrc(props.src);
      if (id) ids.add(id);
    } else if (block?.type === "file" && typeof props.attachmentId === "string" && props.attachmentId) {
      ids.add(props.attachmentId);
    }
  }
  return [...ids];
}
