// The search overlay's panel: jump to any page or open tab.
import { useMemo, useState } from "react";
import { t } from "../appearance/i18n";
import { Icon } from "../widgets/icons";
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

const matches = (query: string, ...texts: (string | undefined)[]) => texts.some((text) => text?.toLowerCase().includes(query));

export default function SearchPanel({ tabs, onSelectTab, onOpenPage }: Props) {
  const [query, setQuery] = useState("");
  const q = query.trim().toLowerCase();
  const pages = useMemo(() => PAGE_KINDS.filter((kind) => kind !== "blank" && matches(q, pageLabel(kind), kind)), [q]);
  const shownTabs = tabs.filter((tab) => matches(q, tab.title, tab.groupName));
  return (
    <div className="search-panel" data-testid="search-panel">
      <SearchInput value={query} onChange={setQuery} size="lg" autoFocus />
      <div className="search-panel__results">
        {shownTabs.length > 0 && (
          <section>
            <div className="eyebrow search-panel__heading">{t("common:searchpanel.openTabs")}</div>
            {shownTabs.map((tab) => (
              <button key={tab.tabId} type="button" className="search-result" onClick={() => onSelectTab(tab.tabId)}>
                <Icon name={tab.page} size={15} />
                <span className="search-result__label">{tab.title}</span>
                {tab.groupName && <span className="search-result__meta">{tab.groupName}</span>}
              </button>
            ))}
          </section>
        )}
        {pages.length > 0 && (
          <section>
            <div className="eyebrow search-panel__heading">{t("common:searchpanel.pages")}</div>
            {pages.map((kind) => (
              <button
                key={kind}
                type="button"
                className="search-result"
                onClick={(event) => onOpenPage(kind, event.ctrlKey || event.metaKey)}
                onAuxClick={(event) => {
                  if (event.button === 1) onOpenPage(kind, true);
                }}
              >
                <Icon name={kind} size={15} />
                <span className="search-result__label">{pageLabel(kind)}</span>
              </button>
            ))}
          </section>
        )}
        {pages.length === 0 && shownTabs.length === 0 && (
          <div className="search-panel__empty">{t("common:searchpanel.nothingMatches")}</div>
        )}
      </div>
    </div>
  );
}
