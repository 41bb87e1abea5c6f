// How command failures read as raw text, for logs and for telling kinds of failure apart;
// the texts a person sees are appearance/errorTexts.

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

const LOST_SESSION_MARKERS = ["401", "unauthorized", "session refresh failed", "sign in to cloud sync first", "refresh token"];

/** True when a command error means the backend session is gone. */
export function isLostSession(error: unknown): boolean {
  if (isOffline(error)) return false;
  const text = errorText(error).toLowerCase();
  return LOST_SESSION_MARKERS.some((marker) => text.includes(marker));
}
