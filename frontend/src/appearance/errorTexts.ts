// How command failures read to a person: offline in plain words, backend prefixes removed.
import { errorText, isOffline } from "../bridge/errors";
import { t } from "./i18n";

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
