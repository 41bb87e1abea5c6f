// What the search panel lists for a query: open tabs, then pages, notes and
// tasks ranked title matches first, or the recent notes when nothing is typed.
import { t } from "../appearance/i18n";
import type { Note } from "../notes/noteRecord";
import { noteExcerpt } from "../notes/noteText";
import { PAGE_KINDS, type PageKind } from "../frame/pageKinds";
import type { Task } from "../tasks/taskRecord";

export interface SearchTab {
  tabId: string;
  page: string;
  /** The tab's own title; empty when it shows its page's name. */
  title: string;
  /** The group's name, for tabs of groups that are not shown. */
  groupName?: string;
}

export type SearchSection = "openTabs" | "recentNotes" | "pages" | "notesAndTasks";

export interface SearchResult {
  key: string;
  kind: "tab" | "page" | "note" | "task";
  id: string;
  page: string;
  title: string;
  subtitle: string;
  rank: 0 | 1;
  section: SearchSection;
}

export const QUERY_RESULTS_LIMIT = 12;
const RECENT_NOTES = 6;

const untitled = (title: string) => title.trim() || t("common:searchpanel.untitled");

function tabResults(tabs: SearchTab[], q: string, pageLabel: (page: string) => string): SearchResult[] {
  return tabs.flatMap((tab) => {
    const own = tab.title.trim();
    const title = own || pageLabel(tab.page);
    if (q !== "" && !title.toLowerCase().includes(q)) return [];
    const base = own ? pageLabel(tab.page) : t("common:searchpanel.openTab");
    const subtitle = tab.groupName ? `${base} · ${tab.groupName}` : base;
    return [{ key: `tab:${tab.tabId}`, kind: "tab", id: tab.tabId, page: tab.page, title, subtitle, rank: 0, section: "openTabs" }];
  });
}

const noteResult = (note: Note, rank: 0 | 1, section: SearchSection): SearchResult => ({
  key: `note:${note.id}`,
  kind: "note",
  id: note.id,
  page: "notes",
  title: untitled(note.title),
  subtitle: noteExcerpt(note.body, 80) || t("common:searchpanel.emptyNote"),
  rank,
  section,
});

function taskSubtitle(task: Task, byId: Map<string, Task>): string {
  const base = task.status === "done" ? t("common:searchpanel.taskDone") : t("common:searchpanel.task");
  const parent = task.parentId ? byId.get(task.parentId) : undefined;
  return parent ? `${base} · ${t("common:searchpanel.inParent", { title: untitled(parent.title) })}` : base;
}

/** Title matches rank 0, text matches 1; no match, no rank. */
function rankOf(q: string, title: string, text: string): 0 | 1 | null {
  if (untitled(title).toLowerCase().includes(q)) return 0;
  return text.toLowerCase().includes(q) ? 1 : null;
}

export function searchResults(
  query: string,
  data: { tabs: SearchTab[]; notes: Note[]; tasks: Task[] },
  pageLabel: (page: string) => string,
): SearchResult[] {
  const q = query.trim().toLowerCase();
  const tabs = tabResults(data.tabs, q, pageLabel);
  if (q === "") {
    const recent = [...data.notes].sort((a, b) => b.updatedAt - a.updatedAt).slice(0, RECENT_NOTES);
    return [...tabs, ...recent.map((note) => noteResult(note, 0, "recentNotes"))];
  }
  const pages: SearchResult[] = PAGE_KINDS.filter((kind: PageKind) => kind !== "blank" && pageLabel(kind).toLowerCase().includes(q)).map(
    (kind) => ({
      key: `page:${kind}`,
      kind: "page",
      id: kind,
      page: kind,
      title: pageLabel(kind),
      subtitle: t("common:searchpanel.jumpToPage"),
      rank: 0,
      section: "pages",
    }),
  );
  const notes = data.notes.flatMap((note) => {
    const rank = rankOf(q, note.title, note.body);
    return rank === null ? [] : [noteResult(note, rank, "notesAndTasks")];
  });
  const byId = new Map(data.tasks.map((task) => [task.id, task]));
  const tasks = data.tasks.flatMap((task): SearchResult[] => {
    const rank = rankOf(q, task.title, task.description);
    if (rank === null) return [];
    return [
      {
        key: `task:${task.id}`,
        kind: "task",
        id: task.id,
        page: "tasks",
        title: untitled(task.title),
        subtitle: taskSubtitle(task, byId),
        rank,
        section: "notesAndTasks",
      },
    ];
  });
  // Array sort is stable: within a rank, pages come before notes and notes before tasks.
  const ranked = [...pages, ...notes, ...tasks].sort((a, b) => a.rank - b.rank).slice(0, QUERY_RESULTS_LIMIT);
  return [...tabs, ...ranked];
}

/** Where a result leads: the navigation request, or the entry of a new tab. */
export function resultTarget(result: SearchResult): { page: string; context?: Record<string, string> } {
  if (result.kind === "note") return { page: "notes", context: { noteId: result.id } };
  if (result.kind === "task") return { page: "tasks", context: { taskId: result.id } };
  return { page: result.page };
}
