// The plain-text blocks sent beside the conversation. They are read by the
// assistant, not by the user, so they stay in English whatever the interface language.
import { localeTag } from "../../appearance/i18n";

const CHAT_MODE_BLOCK =
  "This conversation is in Chat mode: you can reach everything inside Zintra — the user's tasks, notes, finance, habits and the rest — but nothing on their computer. run_terminal and the file tools file_read, file_edit and file_write are not available to you here, so do not offer to run a command, open a file or edit one. If the user wants work done on their machine, tell them to switch the mode button in the message box from Chat to Computer, then ask again.";

const pad = (n: number) => String(n).padStart(2, "0");
const dayKey = (date: Date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;

export function requestMetadata(now: Date, locale: string): string {
  const zone = Intl.DateTimeFormat().resolvedOptions().timeZone || "local";
  const datetime = new Intl.DateTimeFormat(locale, {
    weekday: "long",
    year: "numeric",
    month: "long",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    hour12: false,
    timeZoneName: "short",
  }).format(now);
  const dayFormat = new Intl.DateTimeFormat(locale, { weekday: "long", month: "short", day: "numeric" });
  const upcoming = Array.from({ length: 14 }, (_, offset) => {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset);
    return `${dayFormat.format(day)} = ${dayKey(day)}`;
  }).join("; ");
  return [
    "Ephemeral request metadata. Use only if relevant.",
    `Current local datetime: ${datetime}.`,
    `Current local date: ${dayKey(now)}.`,
    `Current local time: ${pad(now.getHours())}:${pad(now.getMinutes())}.`,
    `Local timezone: ${zone}.`,
    `Upcoming local dates: ${upcoming}`,
  ].join("\n");
}

export interface RequestContext {
  dynamicContext: string;
  focusContext?: string;
}

export async function buildRequestContext(now = new Date()): Promise<RequestContext> {
  return { dynamicContext: [requestMetadata(now, localeTag()), CHAT_MODE_BLOCK].join("\n\n") };
}
