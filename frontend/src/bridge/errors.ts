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

const BACKEND_PREFIX = /^(bad request|conflict)\s*:\s*/i;

/** Error text for people: backend prefixes removed, first letter capitalised, never empty. */
export function friendlyErrorText(error: unknown): string {
  const text = errorText(error).trim().replace(BACKEND_PREFIX, "").trim();
  if (!text) return "Something went wrong.";
  return text.charAt(0).toUpperCase() + text.slice(1);
}

const LOST_SESSION_MARKERS = ["401", "unauthorized", "session refresh failed", "sign in to cloud sync first", "refresh token"];

/** True when a command error means the backend session is gone. */
export function isLostSession(error: unknown): boolean {
  const text = errorText(error).toLowerCase();
  return LOST_SESSION_MARKERS.some((marker) => text.includes(marker));
}
