// Files added to a message: the kinds the assistant can read, at most six, each
// uploaded as soon as it is added.
import { useEffect, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { extensionOf, uploadAttachment, withMime } from "../../notes/attachments/attachmentFiles";
import type { TurnAttachment } from "../engine/turnTypes";

export const MAX_ATTACHMENTS = 6;

const IMAGE_TYPES = ["image/png", "image/jpeg", "image/webp", "image/gif"];
const DOCUMENT_TYPES = [
  "application/pdf",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  "text/plain",
  "text/markdown",
  "text/csv",
  "application/json",
];
const BY_EXTENSION: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
  pdf: "application/pdf",
  docx: DOCUMENT_TYPES[1],
  txt: "text/plain",
  md: "text/markdown",
  markdown: "text/markdown",
  csv: "text/csv",
  json: "application/json",
};

export const IMAGE_ACCEPT = IMAGE_TYPES.join(",");

const allowed = (type: string) => IMAGE_TYPES.includes(type) || DOCUMENT_TYPES.includes(type);

/** The browser's type when allowed, else the type of the file's extension, else none. */
export function detectAttachmentType(file: { name: string; type: string }): string | null {
  if (allowed(file.type)) return file.type;
  return BY_EXTENSION[extensionOf(file.name)] ?? null;
}

export interface PendingAttachment {
  key: string;
  name: string;
  kind: "image" | "document";
  mime: string;
  previewUrl?: string;
  id: string | null;
  error: string | null;
}

const UPLOAD_ERROR_LIMIT = 160;

export function uploadErrorText(error: unknown): string {
  const text = (error instanceof Error ? error.message : String(error ?? "")).trim();
  if (text === "") return t("chat:attachments.uploadFailed");
  return text.length > UPLOAD_ERROR_LIMIT ? `${text.slice(0, UPLOAD_ERROR_LIMIT)}…` : text;
}

export const isUploading = (attachment: PendingAttachment) => attachment.id === null && attachment.error === null;

export const uploadedAttachments = (attachments: PendingAttachment[]): TurnAttachment[] =>
  attachments.flatMap((a) => (a.id ? [{ id: a.id, kind: a.kind, name: a.name, mime: a.mime }] : []));

const revoke = (attachments: PendingAttachment[]) =>
  attachments.forEach((attachment) => attachment.previewUrl && URL.revokeObjectURL(attachment.previewUrl));

export function useComposerAttachments(draftKey: string) {
  const [attachments, setAttachments] = useState<PendingAttachment[]>([]);
  const [notice, setNotice] = useState<string | null>(null);
  const counter = useRef(0);
  const current = useRef(attachments);
  current.current = attachments;

  useEffect(() => {
    setAttachments([]);
    setNotice(null);
    return () => revoke(current.current);
  }, [draftKey]);

  const patch = (key: string, change: Partial<PendingAttachment>) =>
    setAttachments((list) => list.map((attachment) => (attachment.key === key ? { ...attachment, ...change } : attachment)));

  const add = (files: File[]) => {
    let free = MAX_ATTACHMENTS - current.current.length;
    const notes: string[] = [];
    const added: PendingAttachment[] = [];
    for (const file of files) {
      const mime = detectAttachmentType(file);
      if (!mime) {
        notes.push(t("chat:attachments.refused", { name: file.name }));
        continue;
      }
      if (free <= 0) {
        notes.push(t("chat:attachments.limit", { max: MAX_ATTACHMENTS }));
        break;
      }
      free -= 1;
      const kind = IMAGE_TYPES.includes(mime) ? "image" : "document";
      const key = `pa-${Date.now()}-${++counter.current}`;
      added.push({
        key,
        name: file.name,
        kind,
        mime,
        id: null,
        error: null,
        ...(kind === "image" ? { previewUrl: URL.createObjectURL(file) } : {}),
      });
      uploadAttachment(withMime(file, mime)).then(
        (meta) => patch(key, { id: meta.id }),
        (error) => patch(key, { error: uploadErrorText(error) }),
      );
    }
    setNotice(notes[0] ?? null);
    if (added.length > 0) setAttachments((list) => [...list, ...added]);
  };

  const remove = (key: string) =>
    setAttachments((list) => {
      revoke(list.filter((attachment) => attachment.key === key));
      return list.filter((attachment) => attachment.key !== key);
    });

  const clear = () => {
    revoke(current.current);
    setAttachments([]);
    setNotice(null);
  };

  return { attachments, notice, add, remove, clear };
}
