// Files that may enter a note: the size limit, the kinds accepted, and the
// attachment commands of the user's account.
import { decodeBase64, encodeBase64 } from "../../bridge/base64";
import { invoke } from "../../bridge/commands";

export const ATTACHMENT_SIZE_LIMIT = 26_214_400;
export const UPLOADABLE_IMAGE_TYPES = ["image/png", "image/jpeg", "image/webp", "image/gif"];
export const DOCUMENT_ACCEPT = ".pdf,.docx,.txt,.md,.csv,.json";

const DOCUMENT_TYPES: Record<string, string> = {
  pdf: "application/pdf",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  txt: "text/plain",
  md: "text/markdown",
  markdown: "text/markdown",
  csv: "text/csv",
  json: "application/json",
};

export interface AttachmentMeta {
  id: string;
  fileName: string;
  mime: string;
  sizeBytes: number;
  createdAt: number;
}

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
}

export function documentMimeOf(file: { name: string; type: string }): string | undefined {
  const byName = DOCUMENT_TYPES[extensionOf(file.name)];
  if (byName) return byName;
  return Object.values(DOCUMENT_TYPES).includes(file.type) ? file.type : undefined;
}

export const isImageFile = (file: { name: string; type: string }) =>
  file.type.startsWith("image/") || /\.(avif|bmp|gif|jpe?g|png|svg|tiff?|webp)$/i.test(file.name);

export function formatBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes <= 0) return "0 KB";
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  const shown = (value: number) => (value < 10 ? String(Math.round(value * 10) / 10) : String(Math.round(value)));
  const kb = bytes / 1024;
  if (kb < 1024) return `${shown(kb)} KB`;
  return `${shown(kb / 1024)} MB`;
}

export const hasFiles = (transfer: DataTransfer | null) => !!transfer && [...transfer.types].includes("Files");

export function filesOf(transfer: DataTransfer | null): File[] {
  if (!transfer) return [];
  const files = [...transfer.files];
  if (files.length > 0) return files;
  return [...transfer.items].filter((item) => item.kind === "file").flatMap((item) => item.getAsFile() ?? []);
}

export const withMime = (file: File, type: string) =>
  file.type === type ? file : new File([file], file.name, { type, lastModified: file.lastModified });

/** Opens the file chooser once and hands over the first file chosen. */
export function pickFile(accept: string, onPick: (file: File) => void): void {
  const input = document.createElement("input");
  input.type = "file";
  input.accept = accept;
  input.addEventListener("change", () => {
    const file = input.files?.[0];
    if (file) onPick(file);
  });
  input.click();
}

function readMeta(value: unknown): AttachmentMeta {
  const raw = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  return {
    id: typeof raw.id === "string" ? raw.id : "",
    fileName: typeof raw.fileName === "string" ? raw.fileName : "",
    mime: typeof raw.mime === "string" ? raw.mime : "",
    sizeBytes: typeof raw.sizeBytes === "number" ? raw.sizeBytes : 0,
    createdAt: typeof raw.createdAt === "number" ? raw.createdAt : 0,
  };
}

export async function uploadAttachment(file: File): Promise<AttachmentMeta> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const meta = readMeta(await invoke("attachment_upload", { fileName: file.name, mime: file.type, dataBase64: encodeBase64(bytes) }));
  if (!meta.id) throw new Error("The upload answered without an attachment id.");
  return meta;
}

export async function listAttachments(): Promise<AttachmentMeta[]> {
  const list = await invoke("attachment_list");
  return Array.isArray(list) ? list.map(readMeta) : [];
}

export async function downloadAttachment(id: string): Promise<{ mime: string; bytes: Uint8Array }> {
  const reply = await invoke("attachment_download", { id });
  const data = typeof reply?.dataBase64 === "string" ? reply.dataBase64 : "";
  return { mime: typeof reply?.mime === "string" ? reply.mime : "", bytes: decodeBase64(data) };
}
