// Link targets a note may carry: stored and shared notes and collaborators'
// edits come from elsewhere, so anything but these schemes is never rendered
// as a live link nor followed.
const SAFE_HREF = /^(?:https?:|mailto:|tel:|zintra-note:|#|\/)/i;

export const isSafeHref = (href: unknown): href is string => typeof href === "string" && SAFE_HREF.test(href.trim());

/** The link prompt's reading of a typed address: a bare name becomes a web address. */
export function normalizeLinkInput(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return "";
  return /^(?:https?:|mailto:|tel:|#|\/)/i.test(trimmed) ? trimmed : `https://${trimmed}`;
}
