import { errorText, isOffline } from "../bridge/errors";
import { offlineText } from "../appearance/errorTexts";
import { t } from "../appearance/i18n";

export type AuthMode = "login" | "register";

/** The waiting time, in words, that a rate-limit answer asks for. */
export function waitText(error: string): string {
  const match = /retryAfter["'\s:=]*(\d+(?:\.\d+)?)/i.exec(error);
  if (!match) return t("common:authgate.aLittleWhile");
  const seconds = Number(match[1]);
  if (seconds < 60) return t("common:authgate.aboutSeconds", { count: Math.max(5, Math.ceil(seconds / 5) * 5) });
  const minutes = Math.ceil(seconds / 60);
  return minutes === 1 ? t("common:authgate.aboutAMinute") : t("common:authgate.aboutMinutes", { count: minutes });
}

/** Turns a native sign-in or registration error into advice for the person at the keyboard. */
export function authErrorMessage(error: unknown, mode: AuthMode): string {
  const failed = mode === "register" ? "couldNotCreateTheAccount" : "couldNotLogIn";
  // First, because the address in a transport failure may hold digits such as 401.
  if (isOffline(error)) return t(`common:authgate.${failed}`, { name: offlineText() });
  const text = errorText(error);
  const lower = text.toLowerCase();
  if (text.includes("429") || lower.includes("too_many_requests")) {
    const key = mode === "login" ? "tooManyAttemptsWaitBeforeTrying" : "tooManyAttemptsFromThisDevice";
    return t(`common:authgate.${key}`, { time: waitText(text) });
  }
  if (text.includes("409") || lower.includes("already registered")) return t("common:authgate.thatEmailIsAlreadyRegisteredSwitch");
  if (text.includes("401")) return t("common:authgate.thoseCredentialsWereNotAcceptedCheck");
  if (text.includes("404")) return t("common:authgate.theBackendIsReachableButIt");
  if (lower.includes("password must be at most")) return t("common:authgate.useAPasswordWithAtMost");
  if (lower.includes("password must be at least")) return t("common:authgate.useAPasswordWithAtLeast");
  if (lower.includes("email is invalid")) return t("common:authgate.useAValidEmailAddress");
  return t(`common:authgate.${failed}`, { name: text });
}
