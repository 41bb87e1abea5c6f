import { tOr } from "../appearance/i18n";

/** The pages a tab can show, in sidebar and search order. */
export const PAGE_KINDS = [
  "today",
  "hub",
  "calendar",
  "companion",
  "tasks",
  "notes",
  "folders",
  "flashcards",
  "finance",
  "focus",
  "habits",
  "checkins",
  "automations",
  "files",
  "terminals",
  "blank",
] as const;

export type PageKind = (typeof PAGE_KINDS)[number];

export function isPageKind(value: unknown): value is PageKind {
  return typeof value === "string" && (PAGE_KINDS as readonly string[]).includes(value);
}

/** Kinds stored as "the page the user is on", read by windows outside the shell. */
export const CURRENT_PAGE_KINDS = [...PAGE_KINDS.filter((kind) => kind !== "blank"), "settings"] as const;
export type CurrentPage = (typeof CURRENT_PAGE_KINDS)[number];

/** The page's label; a kind without a translation shows itself. */
export function pageLabel(kind: string): string {
  return tOr(`common:page.${kind}`, kind);
}
