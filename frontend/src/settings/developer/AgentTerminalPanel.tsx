import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import type { AgentTerminalStatus } from "../../bridge/commandTable";
import { friendlyErrorText } from "../../appearance/errorTexts";
import { Toggle } from "../../widgets/Toggle";
import { Collapsible, PanelTitle, Row, StatusMessage } from "../../widgets/SettingsRows";

const tx = (key: string, options?: Record<string, unknown>) => t(`developer:agent.${key}`, options);

const SAFETY_POINTS = ["standing", "oneConversation", "readingRuns", "alwaysAllow", "realCommand", "grantedFolders"] as const;

export function AgentTerminalPanel() {
  const [status, setStatus] = useState<AgentTerminalStatus | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<{ text: string; error: boolean } | null>(null);

  useEffect(() => {
    invoke("agent_terminal_status").then(setStatus, (error) => setMessage({ text: friendlyErrorText(error), error: true }));
  }, []);

  const run = async (call: () => Promise<AgentTerminalStatus>, said: (next: AgentTerminalStatus) => string) => {
    setBusy(true);
    setMessage(null);
    try {
      const next = await call();
      setStatus(next);
      setMessage({ text: said(next), error: false });
    } catch (error) {
      setMessage({ text: friendlyErrorText(error), error: true });
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="settings-panel-block" data-testid="developer-agent-terminal">
      <PanelTitle>{tx("title")}</PanelTitle>
      {status === null && !message && <div className="settings-row__hint">{t("common:primitives.loading")}</div>}
      {status && (
        <>
          <Row label={tx("letZintraRun")} hint={tx("letZintraRunHint")}>
            <Toggle
              value={status.enabled}
              ariaLabel={tx("toggleAria")}
              disabled={busy}
              onChange={(enabled) =>
                void run(
                  () => invoke("agent_terminal_set_enabled", { enabled }),
                  (next) => (next.enabled ? tx("nowMayRun") : tx("noLongerRun")),
                )
              }
            />
          </Row>
          {status.allowedPrograms.length > 0 && (
            <Row label={tx("programs")} hint={tx("programsHint")} testId="agent-allowed-programs">
              <div className="chip-list" data-arrows="horizontal">
                {status.allowedPrograms.map((program) => (
                  <button
                    key={program}
                    type="button"
                    className="removable-chip"
                    disabled={busy}
                    aria-label={tx("forget", { program })}
                    onClick={() =>
                      void run(
                        () => invoke("agent_terminal_forget_program", { program }),
                        () => tx("willAskAgain", { program }),
                      )
                    }
                  >
                    <code>{program}</code>
                    <span aria-hidden="true">×</span>
                  </button>
                ))}
              </div>
            </Row>
          )}
          {status.confinement && (
            <Row label={tx("confinement.label")} hint={tx(`confinement.${status.confinement}`)} testId="agent-confinement" />
          )}
          <Collapsible title={tx("howThisStaysSafe")} emphasised>
            <ul className="safety-list">
              {SAFETY_POINTS.map((point) => (
                <li key={point}>
                  <strong>{tx(`safety.${point}.lead`)}</strong> {tx(`safety.${point}.text`)}
                </li>
              ))}
              <li className="safety-list__quiet">{tx("safety.noSandbox")}</li>
            </ul>
          </Collapsible>
        </>
      )}
      <StatusMessage text={message?.text ?? null} error={message?.error} testId="agent-terminal-message" />
    </section>
  );
}
