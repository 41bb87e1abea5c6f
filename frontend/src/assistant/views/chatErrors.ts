import { t } from "../../appearance/i18n";
import { friendlyErrorText } from "../../appearance/errorTexts";
import type { ChatError } from "../engine/turnTypes";

export function chatErrorText(error: ChatError): string {
  switch (error.kind) {
    case "rate_limit":
      return t("chat:error.rateLimit");
    case "network":
      return t("chat:error.network");
    case "too_long":
      return t("chat:error.tooLong");
    case "invalid_key":
      return error.message.includes("OPENROUTER_API_KEY") ? t("chat:error.missingKey") : t("chat:error.rejectedKey");
    default:
      return error.message ? friendlyErrorText(error.message) : t("chat:error.generic");
  }
}

export const chatErrorRetryable = (error: ChatError) => error.kind !== "invalid_key";
