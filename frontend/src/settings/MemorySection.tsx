import { useEffect, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke } from "../bridge/commands";
import { friendlyErrorText } from "../appearance/errorTexts";
import { DangerButton, GhostButton } from "../widgets/forms";
import { parseMemoryText, type MemoryGroup } from "./memoryText";
import { PanelTitle } from "../widgets/SettingsRows";

interface Source {
  id: "profile" | "memory";
  title: string;
  read: () => Promise<string>;
  forget: () => Promise<unknown>;
  withExpiry: boolean;
  logLabel: string;
}

const SOURCES: Source[] = [
  {
    id: "profile",
    title: "# USER.md",
    read: () => invoke("user_profile_get"),
    forget: () => invoke("user_profile_forget"),
    withExpiry: false,
    logLabel: "user profile",
  },
  {
    id: "memory",
    title: "# MEMORY.md",
    read: () => invoke("ai_memory_get"),
    forget: () => invoke("ai_memory_forget"),
    withExpiry: true,
    logLabel: "ai memory",
  },
];

function MemoryPanel({ source, signedIn }: { source: Source; signedIn: boolean }) {
  const tx = (key: string) => t(`prefs:memory.${source.id}.${key}`);
  const [groups, setGroups] = useState<MemoryGroup[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [erasing, setErasing] = useState(false);

  const load = async () => {
    setError(null);
    try {
      const text = await source.read();
      setGroups(parseMemoryText(typeof text === "string" ? text : "", source.title, source.withExpiry));
    } catch (failure) {
      console.warn(`[zintra] reload ${source.logLabel} failed:`, failure);
      setError(friendlyErrorText(failure));
    }
  };
  useEffect(() => {
    if (signedIn) void load();
  }, [signedIn]);

  const erase = async () => {
    setErasing(true);
    try {
      await source.forget();
      setGroups([]);
      setAsking(false);
    } catch (failure) {
      console.warn(`[zintra] erase ${source.logLabel} failed:`, failure);
      setError(friendlyErrorText(failure));
    } finally {
      setErasing(false);
    }
  };

  const entries = groups?.reduce((count, group) => count + group.entries.length, 0) ?? 0;
  return (
    <section className="settings-panel-block" data-testid={`memory-${source.id}`}>
      <PanelTitle>{tx("title")}</PanelTitle>
      {!signedIn && <p className="settings-row__hint">{tx("signIn")}</p>}
      {signedIn && groups === null && !error && <p className="settings-row__hint">{t("prefs:memory.loading")}</p>}
      {error && (
        <p className="settings-message is-error" role="alert">
          {error}
        </p>
      )}
      {signedIn && groups !== null && entries === 0 && <p className="settings-row__hint">{tx("empty")}</p>}
      {groups?.map((group, index) => (
        <div key={index} className="memory-group">
          {group.title && <div className="eyebrow">{group.title}</div>}
          <ul>
            {group.entries.map((entry, i) => (
              <li key={i}>
                {entry.text}
                {entry.until && <span className="memory-badge">{t("prefs:memory.until", { date: entry.until })}</span>}
              </li>
            ))}
          </ul>
        </div>
      ))}
      {signedIn && (
        <div className="memory-footer">
          <p className="settings-row__hint">{tx("hint")}</p>
          {asking ? (
            <div className="memory-confirm" role="group">
              <span>{tx("eraseQuestion")}</span>
              <GhostButton onClick={() => setAsking(false)}>{t("prefs:common.cancel")}</GhostButton>
              <DangerButton disabled={erasing} onClick={() => void erase()}>
                {erasing ? t("prefs:memory.erasing") : t("prefs:memory.confirmErase")}
              </DangerButton>
            </div>
          ) : (
            <div className="memory-actions">
              <GhostButton onClick={() => void load()}>{t("prefs:memory.refresh")}</GhostButton>
              <GhostButton disabled={entries === 0} onClick={() => setAsking(true)}>
                {t("prefs:memory.erase")}
              </GhostButton>
            </div>
          )}
        </div>
      )}
    </section>
  );
}

export function MemorySection() {
  const [signedIn, setSignedIn] = useState<boolean | null>(null);
  useEffect(() => {
    invoke("backend_status").then(
      (status) => setSignedIn(status.signedIn),
      () => setSignedIn(false),
    );
  }, []);
  return (
    <div className="settings-section" data-testid="settings-profile">
      {signedIn !== null && SOURCES.map((source) => <MemoryPanel key={source.id} source={source} signedIn={signedIn} />)}
    </div>
  );
}
