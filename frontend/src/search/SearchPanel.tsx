// The search overlay's panel: jump to any page or open tab. The typing stays in
// the field; Up and Down move through the results, Enter opens the highlighted
// one (Ctrl+Enter a page in a new tab).
import { useId, useMemo, useState, type KeyboardEvent } from "react";
import { t } from "../appearance/i18n";
import { Icon } from "../widgets/icons";
import { classNames } from "../widgets/classNames";
import { PAGE_KINDS, type PageKind } from "../shell/pageKinds";
import { pageLabel } from "../shell/pages";
import { SearchInput } from "../widgets/SearchInput";

export interface SearchTab {
  tabId: string;
  page: string;
  title: string;
  /** The group's name, for tabs of groups that are not shown. */
  groupName?: string;
}

interface Props {
  tabs: SearchTab[];
  onSelectTab: (tabId: string) => void;
  onOpenPage: (page: PageKind, inNewTab: boolean) => void;
}

type Result = { kind: "tab"; tab: SearchTab } | { kind: "page"; page: PageKind };

const matches = (query: string, ...texts: (string | undefined)[]) => texts.some((text) => text?.toLowerCase().includes(query));

/** The next highlighted result after a key, wrapping at both ends; null when the key is not for the list. */
export function nextActiveIndex(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  if (key === "ArrowDown") return (index + 1) % count;
  if (key === "ArrowUp") return (index - 1 + count) % count;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}

export default function SearchPanel({ tabs, onSelectTab, onOpenPage }: Props) {
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const listId = useId();
  const q = query.trim().toLowerCase();
  const pages = useMemo(() => PAGE_KINDS.filter((kind) => kind !== "blank" && matches(q, pageLabel(kind), kind)), [q]);
  const shownTabs = tabs.filter((tab) => matches(q, tab.title, tab.groupName));
  const results: Result[] = [
    ...shownTabs.map((tab): Result => ({ kind: "tab", tab })),
    ...pages.map((page): Result => ({ kind: "page", page })),
  ];
  const current = Math.min(active, Math.max(0, results.length - 1));
  const optionId = (index: number) => `${listId}-${index}`;

  const choose = (result: Result, inNewTab: boolean) => {
    if (result.kind === "tab") onSelectTab(result.tab.tabId);
    else onOpenPage(result.page, inNewTab);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      const result = results[current];
      if (!result) return;
      event.preventDefault();
      choose(result, event.ctrlKey || event.metaKey);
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

  const option = (result: Result, index: number) => {
    const isActive = index === current;
    const common = {
      id: optionId(index),
      role: "option" as const,
      "aria-selected": isActive,
      tabIndex: -1,
      className: classNames("search-result", isActive && "is-active"),
      onMouseMove: () => setActive(index),
    };
    if (result.kind === "tab") {
      const { tab } = result;
      return (
        <button key={`tab-${tab.tabId}`} type="button" {...common} onClick={() => choose(result, false)}>
          <Icon name={tab.page} size={15} />
          <span className="search-result__label">{tab.title}</span>
          {tab.groupName && <span className="search-result__meta">{tab.groupName}</span>}
        </button>
      );
    }
    return (
      <button
        key={`page-${result.page}`}
        type="button"
        {...common}
        onClick={(event) => choose(result, event.ctrlKey || event.metaKey)}
        onAuxClick={(event) => {
          if (event.button === 1) onOpenPage(result.page, true);
        }}
      >
        <Icon name={result.page} size={15} />
        <span className="search-result__label">{pageLabel(result.page)}</span>
      </button>
    );
  };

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
        onKeyDown={onKeyDown}
        listbox={{ id: listId, activeId: results.length > 0 ? optionId(current) : undefined }}
      />
      <div className="search-panel__results" id={listId} role="listbox" aria-label={t("common:searchmodal.search")}>
        {shownTabs.length > 0 && (
          <section role="group" aria-label={t("common:searchpanel.openTabs")}>
            <div className="eyebrow search-panel__heading" aria-hidden="true">
              {t("common:searchpanel.openTabs")}
            </div>
            {results.slice(0, shownTabs.length).map((result, index) => option(result, index))}
          </section>
        )}
        {pages.length > 0 && (
          <section role="group" aria-label={t("common:searchpanel.pages")}>
            <div className="eyebrow search-panel__heading" aria-hidden="true">
              {t("common:searchpanel.pages")}
            </div>
            {results.slice(shownTabs.length).map((result, index) => option(result, shownTabs.length + index))}
          </section>
        )}
        {results.length === 0 && <div className="search-panel__empty">{t("common:searchpanel.nothingMatches")}</div>}
      </div>
    </div>
  );
}
