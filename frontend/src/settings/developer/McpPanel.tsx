// The local MCP server: switched on and off, its address, how to connect a client,
// the access token and the port. The token is shown only here and never logged.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import type { McpStatusRecord } from "../../bridge/commandTable";
import { friendlyErrorText } from "../../appearance/errorTexts";
import { classNames } from "../../widgets/classNames";
import { Toggle } from "../../widgets/Toggle";
import { Collapsible, PanelTitle, Row } from "../../widgets/SettingsRows";
import { claudeCommand, clientConfig, maskToken, validPort } from "./mcpTexts";

const tx = (key: string, options?: Record<string, unknown>) => t(`developer:mcp.${key}`, options);
const DEFAULT_PORT = 7377;

type Message = { text: string; error: boolean } | null;

async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

function CopyBlock({
  shown,
  copied,
  onCopied,
  testId,
}: {
  shown: string;
  copied: string;
  onCopied: (ok: boolean) => void;
  testId: string;
}) {
  return (
    <div className="copy-block">
      <pre className="code-block" data-testid={testId}>
        {shown}
      </pre>
      <button type="button" className="button button--ghost" onClick={() => void copyText(copied).then(onCopied)}>
        {tx("copy")}
      </button>
    </div>
  );
}

export function McpPanel() {
  const [status, setStatus] = useState<McpStatusRecord | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message>(null);
  const [revealed, setRevealed] = useState(false);
  const [port, setPort] = useState<string | null>(null);

  useEffect(() => {
    invoke("mcp_status").then(setStatus, (error) => setMessage({ text: friendlyErrorText(error), error: true }));
  }, []);

  /** Runs a command; the status's own error (a port in use) is what it says first. */
  const run = async (call: () => Promise<McpStatusRecord>, said: (next: McpStatusRecord) => string) => {
    setBusy(true);
    try {
      const next = await call();
      setStatus(next);
      setMessage(next.error ? { text: next.error, error: true } : { text: said(next), error: false });
    } catch (error) {
      setMessage({ text: friendlyErrorText(error), error: true });
    } finally {
      setBusy(false);
    }
  };

  const commitPort = () => {
    const current = status?.port ?? DEFAULT_PORT;
    const typed = port;
    setPort(null);
    if (typed === null) return;
    const chosen = validPort(typed);
    if (chosen === null) {
      setMessage({ text: tx("pickAPort"), error: true });
      return;
    }
    if (chosen === current) return;
    void run(
      () => invoke("mcp_set_port", { port: chosen }),
      () => tx("nowServing", { port: chosen }),
    );
  };

  const said = (ok: boolean, success: string, failure: string) =>
    setMessage(ok ? { text: tx(success), error: false } : { text: tx(failure), error: true });

  return (
    <section className="settings-panel-block" data-testid="developer-mcp">
      <PanelTitle>{tx("title")}</PanelTitle>
      {status === null && !message && <div className="settings-row__hint">{t("common:primitives.loading")}</div>}
      {status && (
        <>
          <Row label={tx("serveLocally")} hint={tx("serveLocallyHint")}>
            <Toggle
              value={status.enabled}
              ariaLabel={tx("enableAria")}
              disabled={busy}
              onChange={(enabled) =>
                void run(
                  () => invoke("mcp_set_enabled", { enabled }),
                  (next) => (next.enabled ? tx("started") : tx("stopped")),
                )
              }
            />
          </Row>
          <Row label={tx("address")}>
            <span data-testid="mcp-address">
              <span className={classNames("status-dot", status.running && "is-on")} aria-hidden="true" />
              {status.running ? status.url : tx("notRunning")}
            </span>
          </Row>
          <Collapsible title={tx("connectAClient")}>
            <p className="settings-row__hint">{tx("claudeCode")}</p>
            <CopyBlock
              testId="mcp-claude-command"
              shown={claudeCommand(status.url, maskToken(status.token))}
              copied={claudeCommand(status.url, status.token)}
              onCopied={(ok) => said(ok, "commandCopied", "commandNotCopied")}
            />
            <p className="settings-row__hint">{tx("otherClients")}</p>
            <CopyBlock
              testId="mcp-client-config"
              shown={clientConfig(status.url, maskToken(status.token))}
              copied={clientConfig(status.url, status.token)}
              onCopied={(ok) => said(ok, "configCopied", "configNotCopied")}
            />
          </Collapsible>
          <Collapsible title={tx("accessToken")} emphasised testId="mcp-token-fold">
            <p className="settings-row__hint">{tx("tokenWarning")}</p>
            <div className="token-line">
              <code data-testid="mcp-token">{revealed ? status.token : maskToken(status.token)}</code>
              <button type="button" className="button button--ghost" onClick={() => setRevealed(!revealed)}>
                {revealed ? tx("hide") : tx("reveal")}
              </button>
              <button
                type="button"
                className="button button--ghost"
                onClick={() => void copyText(status.token).then((ok) => said(ok, "tokenCopied", "tokenNotCopied"))}
              >
                {tx("copy")}
              </button>
              <button
                type="button"
                className="button button--ghost"
                disabled={busy}
                onClick={() =>
                  void run(
                    () => invoke("mcp_regenerate_token"),
                    () => tx("newToken"),
                  )
                }
              >
                {tx("regenerate")}
              </button>
            </div>
          </Collapsible>
          <Collapsible title={tx("whatAnAgentCanReach")} emphasised>
            <p className="settings-row__hint">{tx("wholeOfIt")}</p>
            <table className="tool-table">
              <tbody>
                <tr>
                  <th scope="row">{tx("tasks")}</th>
                  <td>{tx("tasksTools")}</td>
                </tr>
                <tr>
                  <th scope="row">{tx("notes")}</th>
                  <td>{tx("notesTools")}</td>
                </tr>
              </tbody>
            </table>
          </Collapsible>
          <Collapsible title={tx("advanced")}>
            <Row label={tx("port")}>
              <input
                className="input input--number"
                type="number"
                aria-label={tx("port")}
                data-testid="mcp-port"
                disabled={busy}
                value={port ?? String(status.port)}
                onChange={(e) => setPort(e.target.value)}
                onBlur={commitPort}
                onKeyDown={(e) => {
                  if (e.key === "Enter") e.currentTarget.blur();
                }}
              />
            </Row>
          </Collapsible>
        </>
      )}
      {message && (
        <div
          className={classNames("settings-message", message.error && "is-error")}
          role={message.error ? "alert" : "status"}
          data-testid="mcp-message"
        >
          {message.text}
        </div>
      )}
    </section>
  );
}
