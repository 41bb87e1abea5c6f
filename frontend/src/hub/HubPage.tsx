// The Hub: every side-app beyond the core pages, with the user's pins on top.
import { useMemo, useState } from "react";
import { t } from "../appearance/i18n";
import { logFailure } from "../bridge/commands";
import { requestPage } from "../frame/navigation";
import type { PageProps } from "../frame/pageTypes";
import { useModuleStore } from "../storage/moduleStore";
import { classNames } from "../widgets/classNames";
import { useContextMenu, type ContextMenuItem } from "../widgets/ContextMenu";
import { Header } from "../widgets/Header";
import { GroupGlyph } from "../widgets/icons";
import { PillTabs } from "../widgets/PillTabs";
import { SearchInput } from "../widgets/SearchInput";
import type { GroupIcon } from "../layout/model";
import { useHabits } from "../habits/habitStore";
import { localDayKey } from "../tasks/calendarDays";
import { habitsGlance } from "./habitsGlance";
import { hubPins, sidebarPins, toggleHubPin, toggleSidebarPin } from "../frame/pins";
import { appGlance, appName, hubSections, SIDE_APPS, type HubFilter, type SideApp } from "./sideApps";
import { IntegrationCard } from "../integrations/IntegrationCard";
import { IntegrationCredentialsSheet } from "../integrations/IntegrationCredentialsSheet";
import { hasCredentialForm, type Integration } from "../integrations/integrationRecords";
import { useIntegrations, type IntegrationsView } from "../integrations/useIntegrations";
import "./hub.css";

const tx = (key: string, options?: Record<string, unknown>) => t(`hub:${key}`, options);

/** Today's habits on the pinned Habits card. */
function HabitsLine() {
  const { habits } = useHabits();
  const glance = habitsGlance(habits, localDayKey(Date.now()));
  return (
    <>
      <span className="hub-card__glance" data-testid="hub-habits-glance">
        {glance.due === 0 ? tx("nothingDue") : tx("doneToday", { done: glance.done, due: glance.due })}
      </span>
      <span className="progress progress--sm progress--amber hub-card__progress" aria-hidden="true">
        <span className="progress__fill" style={{ width: `${Math.round(glance.progress * 100)}%` }} />
      </span>
      {glance.bestRhythm > 0 && <span className="hub-card__extra eyebrow">{tx("rhythmDays", { count: glance.bestRhythm })}</span>}
    </>
  );
}

function AppCard({ app, pinned, sidebarPinned }: { app: SideApp; pinned: boolean; sidebarPinned: boolean }) {
  const open = () => requestPage({ page: app.page });
  const sidebarItem: ContextMenuItem = {
    id: "sidebar",
    label: sidebarPinned ? tx("removeFromSidebar") : tx("pinToSidebar"),
    onSelect: () => toggleSidebarPin(app.id),
  };
  const items: ContextMenuItem[] = pinned
    ? [
        { id: "open", label: tx("open"), onSelect: open },
        sidebarItem,
        { id: "unpin", label: tx("unpinFromHub"), onSelect: () => toggleHubPin(app.id) },
      ]
    : [
        { id: "pin", label: tx("pinToHub"), onSelect: () => toggleHubPin(app.id) },
        sidebarItem,
        { id: "open", label: tx("open"), onSelect: open },
      ];
  const { onContextMenu } = useContextMenu(
    useMemo(() => ({ getContextMenuItems: () => items, contextMenuTitle: appName(app) }), [items, app]),
  );
  return (
    <button
      type="button"
      className={classNames("hub-card", `hub-card--${app.accent}`, pinned && "is-pinned")}
      data-testid={`hub-app-${app.id}`}
      onClick={open}
      onContextMenu={onContextMenu}
    >
      <span className="hub-card__tile">
        <GroupGlyph icon={app.icon as GroupIcon} size={18} />
      </span>
      <span className="hub-card__text">
        <span className="hub-card__name">
          {appName(app)}
          {pinned && (
            <span className="hub-card__star" aria-label={tx("pinned")}>
              ★
            </span>
          )}
        </span>
        {pinned && app.id === "habits" ? <HabitsLine /> : <span className="hub-card__glance">{appGlance(app)}</span>}
      </span>
    </button>
  );
}

function Section({
  title,
  count,
  note,
  children,
  testId,
  bare = false,
}: {
  title: string;
  count: number;
  note: string;
  children: React.ReactNode;
  testId: string;
  /** The children lay out their own grid. */
  bare?: boolean;
}) {
  return (
    <section className="hub-section" data-testid={testId}>
      <h2 className="hub-section__head">
        <span className="hub-section__title">{title}</span>
        <span className="hub-section__dot" aria-hidden="true">
          ·
        </span>
        <span className="hub-section__count">{count}</span>
        <span className="hub-section__note">{note}</span>
      </h2>
      {bare ? (
        children
      ) : (
        <div className="hub-grid" data-arrows="both">
          {children}
        </div>
      )}
    </section>
  );
}

/** The AI integrations section's body: its state, or the cards. */
function IntegrationsBody({ view, cards, matched }: { view: IntegrationsView; cards: React.ReactNode[]; matched: number }) {
  if (view.status === "loading") return <p className="hub-section__message">{tx("loadingIntegrations")}</p>;
  if (view.status === "unavailable") return <p className="hub-section__message">{tx("integrationsUnavailable")}</p>;
  if (view.status === "error")
    return (
      <p className="hub-section__message">
        {tx("integrationsFailed")}{" "}
        <button type="button" className="text-link" onClick={() => void view.refresh()}>
          {tx("retry")}
        </button>
      </p>
    );
  if (matched === 0 && view.integrations.length > 0) return <p className="hub-section__message">{tx("noIntegrationMatch")}</p>;
  return (
    <div className="hub-grid" data-arrows="both">
      {cards}
    </div>
  );
}

export default function HubPage({ kind }: PageProps) {
  const pins = useModuleStore(hubPins);
  const sidebar = useModuleStore(sidebarPins);
  const integrationsView = useIntegrations();
  const { integrations, pending } = integrationsView;
  const [query, setQuery] = useState("");
  const [filter, setFilter] = useState<HubFilter>("all");
  const [formFor, setFormFor] = useState<string | null>(null);
  const sections = hubSections(pins, query, filter, integrations);
  const pinnedCount =
    SIDE_APPS.filter((app) => pins.includes(app.id)).length + integrations.filter((integration) => pins.includes(integration.id)).length;
  const total = SIDE_APPS.length + integrations.length;
  const card = (app: SideApp) => <AppCard key={app.id} app={app} pinned={pins.includes(app.id)} sidebarPinned={sidebar.includes(app.id)} />;

  const connect = async (integration: Integration) => {
    if (hasCredentialForm(integration)) setFormFor(integration.id);
    else await integrationsView.connect(integration.id);
  };
  const integrationCard = (integration: Integration) => (
    <IntegrationCard
      key={integration.id}
      integration={integration}
      pinned={pins.includes(integration.id)}
      onTogglePin={() => toggleHubPin(integration.id)}
      pending={pending.has(integration.id)}
      onConnect={() => connect(integration)}
      onDisconnect={integrationsView.disconnect}
      onOpen={() => {
        if (integration.available && hasCredentialForm(integration)) setFormFor(integration.id);
      }}
    />
  );
  const formIntegration = integrations.find((integration) => integration.id === formFor) ?? null;

  return (
    <div className="page hub-page" data-testid={`page-${kind}`}>
      <Header title={t("common:page.hub")} />
      <div className="hub-page__body" data-region data-arrows="vertical">
        <SearchInput
          value={query}
          onChange={setQuery}
          size="lg"
          placeholder={tx("searchPlaceholder", { count: total })}
          ariaLabel={t("common:searchinput.search")}
        />
        <PillTabs
          value={filter}
          onChange={setFilter}
          ariaLabel={tx("filter")}
          options={[
            { value: "all", label: tx("all"), count: total },
            { value: "sideApps", label: tx("sideApps"), count: SIDE_APPS.length },
            { value: "ai", label: `✦ ${tx("aiFilter")}`, count: integrations.length },
            { value: "pinned", label: tx("pinnedFilter"), count: pinnedCount },
          ]}
        />
        {sections.showPinned && (
          <Section
            title={tx("pinnedSection")}
            count={sections.pinned.length + sections.pinnedIntegrations.length}
            note={tx("pinnedNote")}
            testId="hub-pinned"
          >
            {sections.pinned.map(card)}
            {sections.pinnedIntegrations.map(integrationCard)}
          </Section>
        )}
        {sections.showOthers && (
          <Section title={tx("sideApps")} count={SIDE_APPS.length} note={tx("sideAppsNote")} testId="hub-side-apps">
            {sections.others.map(card)}
          </Section>
        )}
        {sections.showIntegrations && (
          <Section title={tx("aiSection")} count={integrations.length} note={tx("aiNote")} testId="hub-integrations" bare>
            <IntegrationsBody
              view={integrationsView}
              matched={sections.integrations.length + sections.pinnedIntegrations.length}
              cards={sections.integrations.map(integrationCard)}
            />
          </Section>
        )}
      </div>
      <IntegrationCredentialsSheet
        integration={formIntegration}
        onClose={() => setFormFor(null)}
        onSubmit={(fields) => integrationsView.submitCredentials(formIntegration!.id, fields)}
        onDisconnect={(connectionId) => logFailure(integrationsView.disconnect(connectionId), "disconnect integration")}
      />
    </div>
  );
}
