// The search overlay's panel: open tabs, pages, notes and tasks from one field.
// The typing stays in the field; Up and Down move through the results, Enter
// opens the selected one, Ctrl+Enter (or a middle click) in a new tab.
import { useEffect, useId, useMemo, useState, type KeyboardEvent, type MouseEvent } from "react";
import { t } from "../appearance/i18n";
import { requestPage } from "../frame/navigation";
import type { Note } from "../notes/noteRecord";
import { listNotes } from "../notes/notesApi";
import { pageLabel } from "../frame/pageKinds";
import type { Task } from "../tasks/taskRecord";
import { listTasks } from "../tasks/taskStore";
import { classNames } from "../widgets/classNames";
import { Icon } from "../widgets/icons";
import { SearchInput } from "../widgets/SearchInput";
import { resultTarget, searchResults, type SearchResult, type SearchTab } from "./searchResults";
import "./search.css";

export type { SearchTab } from "./searchResults";

interface Props {
  tabs: SearchTab[];
  onSelectTab: (tabId: string) => void;
  onOpenInNewTab: (entry: { page: string; context?: Record<string, string> }) => void;
  /** Closes the overlay once a result is opened. */
  onDone: () => void;
}

/** The next selected row after a key; the arrows stop at both ends, Home and End jump to them. */
export function nextActiveIndex(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  if (key === "ArrowDown") return Math.min(count - 1, index + 1);
  if (key === "ArrowUp") return Math.max(0, index - 1);
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}

/** Notes (the trash left out) and tasks, read once; a failed read counts as empty. */
function useSearchData(): { notes: Note[]; tasks: Task[] } | null {
  const [data, setData] = useState<{ notes: Note[]; tasks: Task[] } | null>(null);
  useEffect(() => {
    let current = true;
    void Promise.all([listNotes().catch(() => []), listTasks().catch(() => [])]).then(([notes, tasks]) => {
      if (current) setData({ notes: notes.filter((note) => !note.deletedAt), tasks });
    });
    return () => {
      current = false;
    };
  }, []);
  return data;
}

const ICONS: Record<SearchResult["kind"], (result: SearchResult) => string> = {
  tab: (result) => result.page,
  page: (result) => result.page,
  note: () => "notes",
  task: () => "tasks",
};

export default function SearchPanel({ tabs, onSelectTab, onOpenInNewTab, onDone }: Props) {
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const listId = useId();
  const data = useSearchData();
  const results = useMemo(
    () => (data ? searchResults(query, { tabs, ...data }, (page) => pageLabel(page as never)) : []),
    [query, tabs, data],
  );
  const current = Math.min(active, Math.max(0, results.length - 1));
  const optionId = (index: number) => `${listId}-${index}`;

  const open = (result: SearchResult, inNewTab: boolean) => {
    if (result.kind === "tab") onSelectTab(result.id);
    else if (inNewTab) onOpenInNewTab(resultTarget(result));
    else {
      const { page, context } = resultTarget(result);
      requestPage({ page, ...context });
    }
    onDone();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      const result = results[current];
      if (!result) return;
      event.preventDefault();
      open(result, event.ctrlKey || event.metaKey);
      return;
    }
    // Home and End stay with the text; the list takes them only with Ctrl.
    if ((event.key === "Home" || event.key === "End") && !event.ctrlKey) return;
    const next = nextActiveIndex(event.key, current, results.length);
    if (next === null) return;
    event.preventDefault();
    setActive(next);
    document.getElementById(optionId(next))?.scrollIntoView({ block: "nearest" });
  };

  const row = (result: SearchResult, index: number) => (
    <div key={result.key}>
      {result.section !== results[index - 1]?.section && (
        <div className="eyebrow search-panel__heading" aria-hidden="true">
          {t(`common:searchpanel.${result.section}`)}
        </div>
      )}
      <button
        id={optionId(index)}
        type="button"
        role="option"
        aria-selected={index === current}
        tabIndex={-1}
        // Chosen with the arrows and Enter in the search field, which keeps the focus.
        data-arrows-skip
        className={classNames("search-result", index === current && "is-active")}
        data-kind={result.kind}
        onMouseMove={() => setActive(index)}
        onClick={(event: MouseEvent) => open(result, event.ctrlKey || event.metaKey)}
        onAuxClick={(event) => {
          if (event.button === 1) open(result, true);
        }}
      >
        <Icon name={ICONS[result.kind](result) as never} size={15} />
        <span className="search-result__label">{result.title}</span>
        <span className="search-result__meta">{result.subtitle}</span>
      </button>
    </div>
  );

  const trimmed = query.trim();
  return (
    <div className="search-panel" data-testid="search-panel">
      <SearchInput
        value={query}
        onChange={(text) => {
          setQuery(text);
          setActive(0);
        }}
        size="lg"
        autoFocus
        placeholder={t("common:searchpanel.placeholder")}
        trailing={<kbd className="search-panel__esc">{t("common:searchpanel.esc")}</kbd>}
        onKeyDown={onKeyDown}
        listbox={{ id: listId, activeId: results.length > 0 ? optionId(current) : undefined }}
      />
      <div className="search-panel__results" id={listId} role="listbox" aria-label={t("common:searchmodal.search")}>
        {data === null ? (
          <div className="search-panel__empty">{t("common:searchpanel.looking")}</div>
        ) : results.length === 0 ? (
          <div className="search-panel__empty">
            {trimmed ? t("common:searchpanel.nothingMatches", { text: trimmed }) : t("common:searchpanel.nothingYet")}
          </div>
        ) : (
          results.map(row)
        )}
      </div>
    </div>
  );
}
