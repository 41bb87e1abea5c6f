// Files filed in a project: their kind badge, the instant they were added,
// and the upload and listing of the user's attachments.
import { t } from "../appearance/i18n";
import { invoke } from "../bridge/commands";

export const UPLOAD_ACCEPT = ".pdf,.png,.jpg,.jpeg,.gif,.webp,.svg,.txt,.md,.csv,.json,.docx,.xlsx,.zip,.m4a,.mp3,.wav,.ogg,.mp4,.mov";
export const UPLOAD_LIMIT_BYTES = 25 * 1024 * 1024;
export interface AttachmentRecord {
  id: string;
  fileName: string;
  mime: string;
  size: number;
  /** Epoch milliseconds, or null when the record's date could not be read. */
  createdAt: number | null;
}

const BY_TYPE: Record<string, string> = {
  "application/pdf": "PDF",
  "image/png": "PNG",
  "image/jpeg": "JPG",
  "image/gif": "GIF",
  "image/webp": "WEBP",
  "image/svg+xml": "SVG",
  "audio/mp4": "M4A",
  "audio/x-m4a": "M4A",
  "audio/mpeg": "MP3",
  "audio/wav": "WAV",
  "audio/x-wav": "WAV",
  "audio/ogg": "OGG",
  "video/mp4": "MP4",
  "video/quicktime": "MOV",
  "text/plain": "TXT",
  "text/markdown": "MD",
  "text/csv": "CSV",
  "application/json": "JSON",
  "application/zip": "ZIP",
  "application/vnd.openxmlformats-officedocument.wordprocessingml.document": "DOCX",
  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet": "XLSX",
};

const SHORT = /^[a-z0-9]{1,5}$/i;

export function fileKindLabel(name: string, type: string): string {
  const dot = name.lastIndexOf(".");
  if (dot > 0 && dot < name.length - 1 && SHORT.test(name.slice(dot + 1))) return name.slice(dot + 1).toUpperCase();
  if (BY_TYPE[type]) return BY_TYPE[type];
  const subtype = type.split("/")[1] ?? "";
  return SHORT.test(subtype) ? subtype.toUpperCase() : t("common:fileBadge");
}

export function fileKindTone(kind: string): "red" | "blue" | "violet" | "neutral" {
  if (kind === "PDF") return "red";
  if (["PNG", "JPG", "JPEG", "GIF", "WEBP", "SVG", "BMP", "TIFF"].includes(kind)) return "blue";
  if (["M4A", "MP3", "WAV", "OGG", "FLAC", "AAC"].includes(kind)) return "violet";
  return "neutral";
}

/** The backend writes the date as text; a number is taken as it is, text that does not parse gives none. */
export function attachmentCreatedAt(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string" || value.trim() === "") return null;
  const parsed = Date.parse(value);
  return Number.isNaN(parsed) ? null : parsed;
}

export function readAttachment(value: unknown): AttachmentRecord | null {
  if (typeof value !== "object" || value === null) return null;
  const raw = value as Record<string, unknown>;
  if (typeof raw.id !== "string" || raw.id === "") return null;
  const text = (key: string) => (typeof raw[key] === "string" ? (raw[key] as string) : "");
  return {
    id: raw.id,
    fileName: text("fileName"),
    mime: text("mime"),
    size: typeof raw.sizeBytes === "number" && Number.isFinite(raw.sizeBytes) ? raw.sizeBytes : 0,
    createdAt: attachmentCreatedAt(raw.createdAt),
  };
}

export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const units = ["KB", "MB", "GB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${units[unit]}`;
}

export async function listAttachments(): Promise<AttachmentRecord[]> {
  const listed = await invoke("attachment_list");
  return (Array.isArray(listed) ? listed : []).flatMap((value) => readAttachment(value) ?? []);
}

function base64Of(bytes: Uint8Array): string {
  let binary = "";
  for (let start = 0; start < bytes.length; start += 0x8000) binary += String.fromCharCode(...bytes.subarray(start, start + 0x8000));
  return btoa(binary);
}

export async function uploadAttachment(file: File): Promise<AttachmentRecord> {
  const dataBase64 = base64Of(new Uint8Array(await file.arrayBuffer()));
  const answer = await invoke("attachment_upload", { fileName: file.name, mime: file.type || "application/octet-stream", dataBase64 });
  const record = readAttachment(answer);
  if (!record) throw new Error("The upload answered without an attachment.");
  return record;
}
