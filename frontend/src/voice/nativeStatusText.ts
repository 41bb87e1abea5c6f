// The native voice runtime words its status in English; the known texts are
// shown in the display language, anything else as sent.
import { t } from "../appearance/i18n";

export const KNOWN_TEXTS: readonly [RegExp, string][] = [
  [/^Tap (.+) to talk\.$/, "voice:status.idle.tap"],
  [/^Listening\. Tap (.+) to end\.$/, "voice:status.listening.tap"],
  [/^Connecting\.\.\.$/, "voice:status.connecting.message"],
  [/^Thinking\.\.\.$/, "voice:status.thinking.message"],
  [/^Speaking\.\.\.$/, "voice:status.speaking.message"],
  [/^Voice is unavailable right now\.$/, "voice:card.unavailable"],
  [/^You have used up this month's AI budget\.$/, "voice:card.budget"],
  [/^Voice sessions end after 30 minutes\.$/, "voice:card.sessionsEnd"],
  [/^Voice disconnected\.$/, "voice:card.disconnected"],
];

export function nativeStatusText(message: string): string {
  for (const [pattern, key] of KNOWN_TEXTS) {
    const match = pattern.exec(message);
    if (match) return t(key, { shortcut: match[1] });
  }
  return message;
}
