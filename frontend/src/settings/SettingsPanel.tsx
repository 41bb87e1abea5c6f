import { useEffect, useRef } from "react";
import { t, tOr } from "../appearance/i18n";
import { Icon } from "../widgets/icons";
import { classNames } from "../widgets/classNames";
import { GettingStartedSection } from "../onboarding/GettingStartedSection";
import { AppUpdatesSection } from "../updates/AppUpdatesSection";
import { VoiceSection } from "../voice/VoiceSection";
import { AccountSection } from "./AccountSection";
import { AppearanceSection } from "./AppearanceSection";
import { CategoriesSection } from "./CategoriesSection";
import { DeveloperSection } from "./developer/DeveloperSection";
import { FocusSection } from "./FocusSection";
import { MemorySection } from "./MemorySection";
import { NotificationsSection } from "./NotificationsSection";
import { OrganizationSection } from "./organization/OrganizationSection";
import { SchedulingSection } from "./SchedulingSection";
import "./settings.css";

const GROUPS = ["personal", "advanced", "account", "business"] as const;

interface Section {
  id: string;
  group: (typeof GROUPS)[number];
  icon: string;
  render: (categoryIntent?: string) => JSX.Element;
}

/** Sections of this build; others join the list as they are built. */
const SECTIONS: Section[] = [
  { id: "start", group: "personal", icon: "start", render: () => <GettingStartedSection /> },
  { id: "ui", group: "personal", icon: "settings", render: () => <AppearanceSection /> },
  { id: "notifications", group: "personal", icon: "bell", render: () => <NotificationsSection /> },
  { id: "focus", group: "personal", icon: "focus", render: () => <FocusSection /> },
  { id: "scheduling", group: "personal", icon: "calendar", render: () => <SchedulingSection /> },
  { id: "categories", group: "personal", icon: "tag", render: (intent) => <CategoriesSection intent={intent} /> },
  { id: "voice", group: "personal", icon: "voice", render: () => <VoiceSection /> },
  { id: "profile", group: "personal", icon: "memory", render: () => <MemorySection /> },
  { id: "developer", group: "advanced", icon: "code", render: () => <DeveloperSection /> },
  {
    id: "account",
    group: "account",
    icon: "account",
    render: () => (
      <>
        <AccountSection />
        <AppUpdatesSection />
      </>
    ),
  },
  { id: "organization", group: "business", icon: "organization", render: () => <OrganizationSection /> },
];

interface Props {
  section: string;
  onSection: (section: string) => void;
  categoryIntent?: string;
}

export default function SettingsPanel({ section, onSection, categoryIntent }: Props) {
  const active = SECTIONS.find((entry) => entry.id === section) ?? SECTIONS[0];
  const navRef = useRef<HTMLElement>(null);
  // The panel arrives after its dialog opened: take the focus from the dialog's frame.
  useEffect(() => {
    const dialog = navRef.current?.closest('[role="dialog"]');
    const focused = document.activeElement;
    if (!dialog || (focused && focused !== dialog && dialog.contains(focused) && !focused.matches(".settings-dialog__close"))) return;
    navRef.current?.querySelector<HTMLElement>(".settings-nav-item.is-active")?.focus();
  }, []);
  return (
    <div className="settings-panel">
      <nav className="settings-panel__nav" data-region data-arrows="vertical" ref={navRef}>
        {GROUPS.map((group) => {
          const entries = SECTIONS.filter((entry) => entry.group === group);
          if (entries.length === 0) return null;
          return (
            <div key={group} className="settings-nav-group">
              <div className="eyebrow settings-nav-group__title">{t(`settings:navGroup.${group}`)}</div>
              {entries.map((entry) => (
                <button
                  key={entry.id}
                  type="button"
                  data-testid={`settings-nav-${entry.id}`}
                  className={classNames("settings-nav-item", entry === active && "is-active")}
                  aria-current={entry === active ? "true" : undefined}
                  onClick={() => onSection(entry.id)}
                >
                  <Icon name={entry.icon} size={15} />
                  <span>{tOr(`settings:nav.${entry.id}.title`, entry.id)}</span>
                </button>
              ))}
            </div>
          );
        })}
      </nav>
      <div className="settings-panel__body" data-region data-arrows="vertical">
        <h2 className="settings-panel__title">{tOr(`settings:nav.${active.id}.title`, t("common:settingsmodal.settings"))}</h2>
        <p className="settings-panel__desc">{tOr(`settings:nav.${active.id}.desc`, "")}</p>
        <div className="settings-panel__scroll">{active.render(categoryIntent)}</div>
      </div>
    </div>
  );
}
