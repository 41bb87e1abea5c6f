// Short texts derived from a note: the plain excerpt and the edit date label.
import { t } from "../appearance/i18n";
import { formatDate, formatTime, startOfDay, weekdayName } from "../appearance/format";

export function noteExcerpt(markdown: string, limit = 160): string {
  const plain = markdown
    .replace(/```[\s\S]*?```/g, " ")
    .replace(/`([^`]*)`/g, "$1")
    .replace(/!\[[^\]]*\]\([^)]*\)/g, "")
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/^[#>\-\s]+/gm, "")
    .replace(/(\*+|_+)(\S(?:.*?\S)?)\1/g, "$2")
    .replace(/[\r\n]+/g, " ")
    .trim();
  if (plain.length <= limit) return plain;
  return `${plain.slice(0, limit).replace(/\s+\S*$/, "")}…`;
}

const DAY_MS = 86_400_000;

export function relativeNoteDate(at: number, now = Date.now()): string {
  const days = Math.round((startOfDay(now).getTime() - startOfDay(at).getTime()) / DAY_MS);
  if (days === 0) return t("notes:misc.todayAt", { time: formatTime(at, { hour: "2-digit", minute: "2-digit" }) });
  if (days === 1) return t("notes:misc.yesterday");
  if (days < 7) return weekdayName(new Date(at).getDay(), "long");
  return formatDate(at, { month: "short", day: "numeric" });
}
