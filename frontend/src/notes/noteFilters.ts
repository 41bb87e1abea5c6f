// Which notes a library view, a tag or a search shows, and in what order.
import { t } from "../appearance/i18n";
import { byNameCollator } from "./notebooks";
import type { Note } from "./noteRecord";

export type NotesView = "all" | "pinned" | "shared" | "unfiled" | "trash" | { folderId: string };
export type NotesSort = "updated" | "created" | "title";

export const NOTE_LINK_PREFIX = "zintra-note:";
export const noteLink = (id: string) => `${NOTE_LINK_PREFIX}${id}`;

export const viewKey = (view: NotesView) => (typeof view === "string" ? view : `folder:${view.folderId}`);

export const isTrashed = (note: Note) => note.deletedAt !== null && note.deletedAt !== undefined;
export const isPinned = (note: Note) => note.pinned && !isTrashed(note);
const isLive = (note: Note) => !isTrashed(note);

export function filterNotes(notes: readonly Note[], view: NotesView): Note[] {
  if (typeof view !== "string") return notes.filter((note) => isLive(note) && note.folderId === view.folderId);
  switch (view) {
    case "pinned":
      return notes.filter(isPinned);
    case "shared":
      return notes.filter((note) => isLive(note) && note.share !== undefined);
    case "unfiled":
      return notes.filter((note) => isLive(note) && !note.folderId);
    case "trash":
      return notes.filter(isTrashed);
    default:
      return notes.filter(isLive);
  }
}

export const filterByTag = (notes: readonly Note[], tag: string) =>
  tag === "all" ? [...notes] : notes.filter((note) => note.tags.includes(tag));

export function searchNotes(notes: readonly Note[], query: string): Note[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return [...notes];
  return notes.filter(
    (note) =>
      note.title.toLowerCase().includes(needle) ||
      note.body.toLowerCase().includes(needle) ||
      note.tags.some((tag) => tag.toLowerCase().includes(needle)),
  );
}

const untitled = (title: string) => title || t("notes:misc.untitled");

export function sortNotes(notes: readonly Note[], sort: NotesSort, pinnedFirst = true): Note[] {
  const byUpdated = (a: Note, b: Note) => b.updatedAt - a.updatedAt;
  const compare =
    sort === "title"
      ? (a: Note, b: Note) => byNameCollator.compare(untitled(a.title), untitled(b.title)) || byUpdated(a, b)
      : sort === "created"
        ? (a: Note, b: Note) => b.createdAt - a.createdAt || byUpdated(a, b)
        : byUpdated;
  const sorted = [...notes].sort(compare);
  if (!pinnedFirst) return sorted;
  return [...sorted.filter(isPinned), ...sorted.filter((note) => !isPinned(note))];
}

export const allTags = (notes: readonly Note[]) => [...new Set(notes.flatMap((note) => note.tags))].sort(byNameCollator.compare);

export function viewLabel(view: NotesView): string {
  switch (view) {
    case "all":
      return t("notes:filter.allNotes");
    case "pinned":
      return t("notes:filter.pinned");
    case "shared":
      return t("notes:notessidebar.sharedWithMe");
    case "unfiled":
      return t("notes:filter.unfiled");
    case "trash":
      return t("notes:filter.trash");
    default:
      return t("notes:filter.folder");
  }
}

/** The other notes that link to this one, newest edit first. */
export function linkedFrom(notes: readonly Note[], id: string): Note[] {
  // A link to "n-1" is not a link to "n-12": the id must end where the link does.
  const escaped = noteLink(id).replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const pattern = new RegExp(`${escaped}(?![\\w-])`);
  const mentions = (note: Note) =>
    pattern.test(note.body) ||
    (note.blocks ?? []).some((block) => typeof block?.props?.text === "string" && pattern.test(block.props.text as string));
  return notes.filter((note) => note.id !== id && mentions(note)).sort((a, b) => b.updatedAt - a.updatedAt);
}
