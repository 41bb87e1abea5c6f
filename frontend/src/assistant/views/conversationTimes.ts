import { formatDate } from "../../appearance/format";
import { t } from "../../appearance/i18n";
import type { Conversation } from "../engine/conversations";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function relativeTime(at: number, now = Date.now()): string {
  const age = Math.max(0, now - at);
  if (age < MINUTE) return t("chat:time.justNow");
  if (age < HOUR) return t("chat:time.minutes", { count: Math.floor(age / MINUTE) });
  if (age < DAY) return t("chat:time.hours", { count: Math.floor(age / HOUR) });
  if (age < 7 * DAY) return t("chat:time.days", { count: Math.floor(age / DAY) });
  return formatDate(at);
}

/** Conversations whose title or any message holds the query, in any letter case. */
export function filterConversations(list: Conversation[], query: string): Conversation[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return list;
  return list.filter((c) => c.title.toLowerCase().includes(needle) || c.messages.some((m) => m.text.toLowerCase().includes(needle)));
}
