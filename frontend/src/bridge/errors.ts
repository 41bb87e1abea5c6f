// How command failures read: the raw text for logs, and the text a person sees.
import { t } from "../appearance/i18n";

/** The error's message for error objects, else the value as text. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (error === null || error === undefined) return "";
  if (typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

// What the HTTP layer and the operating system say when the request never reached
// the server; any of them means the program is offline for this call.
const OFFLINE_MARKERS = [
  "error sending request",
  "connection refused",
  "could not connect",
  "couldn't connect",
  "failed to connect",
  "network is unreachable",
  "could not resolve host",
  "dns error",
  "timed out",
];

/** True when a failure means the server could not be reached at all. */
export function isOffline(error: unknown): boolean {
  const text = errorText(error).toLowerCase();
  return OFFLINE_MARKERS.some((marker) => text.includes(marker));
}

/** The one text every view shows when the server cannot be reached. */
export const offlineText = () => t("common:errors.offline");

/** The error as returned, except that a transport failure reads as being offline. */
export function userErrorText(error: unknown): string {
  return isOffline(error) ? offlineText() : errorText(error);
}

const BACKEND_PREFIX = /^(bad request|conflict)\s*:\s*/i;

/** Error text for people: offline in plain words, backend prefixes removed, first letter capitalised, never empty. */
export function friendlyErrorText(error: unknown): string {
  if (isOffline(error)) return offlineText();
  const text = errorText(error).trim().replace(BACKEND_PREFIX, "").trim();
  if (!text) return t("common:errors.somethingWentWrong");
  return text.charAt(0).toUpperCase() + text.slice(1);
}

const LOST_SESSION_MARKERS = ["401", "unauthorized", "session refresh failed", "sign in to cloud sync first", "refresh token"];

/** True when a command error means the backend session is gone. */
export function isLostSession(error: unknown): boolean {
  if (isOffline(error)) return false;
  const text = errorText(error).toLowerCase();
  return LOST_SESSION_MARKERS.some((marker) => text.includes(marker));
}
