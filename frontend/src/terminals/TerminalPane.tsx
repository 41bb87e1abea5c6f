// One cell of the terminals page: the pane's header and its session's screen.
import { useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke, logFailure } from "../bridge/commands";
import { classNames } from "../widgets/classNames";
import { paneTitle, type Pane } from "./paneList";
import { acquireSession, type ClipboardAction, type SessionStatus, type TerminalSession } from "./terminalSession";

interface Props {
  pane: Pane;
  focused: boolean;
  folder: string | undefined;
  onFolder(folder: string): void;
  onChange(pane: Pane): void;
  onToggleFocus(): void;
  onClose(): void;
}

function useStatus(session: TerminalSession): SessionStatus {
  const [status, setStatus] = useState(session.status);
  useEffect(() => {
    setStatus(session.status);
    return session.subscribe(setStatus);
  }, [session]);
  return status;
}

function runClipboard(session: TerminalSession, action: ClipboardAction) {
  if (action === "selectAll") session.term.selectAll();
  else if (action === "copy") {
    const selection = session.term.getSelection();
    if (selection) navigator.clipboard.writeText(selection).catch(() => {});
  } else
    navigator.clipboard
      .readText()
      .then((text) => session.term.paste(text))
      .catch(() => {});
}

const dotOf = (status: SessionStatus) =>
  status.attention ? "waiting" : status.error !== null || status.exited !== null ? "dead" : status.busy ? "busy" : "idle";

export function TerminalPane({ pane, focused, folder, onFolder, onChange, onToggleFocus, onClose }: Props) {
  const screen = useRef<HTMLDivElement>(null);
  const session = acquireSession(pane.id, pane.cwd);
  const status = useStatus(session);
  const latest = useRef({ pane, onFolder, onChange });
  latest.current = { pane, onFolder, onChange };

  useEffect(() => {
    const container = screen.current;
    if (!container) return;
    session.attach(container, {
      onFolder: (next) => latest.current.onFolder(next),
      onZoom: (zoom) => latest.current.onChange({ ...latest.current.pane, zoom }),
      onClipboard: (action) => runClipboard(session, action),
    });
    return () => session.detach();
  }, [session]);

  useEffect(() => session.setZoom(pane.zoom ?? 0), [session, pane.zoom]);

  const pickFolder = () =>
    logFailure(
      invoke("terminal_pick_directory").then((chosen) => {
        if (!chosen) return;
        onChange({ ...pane, cwd: chosen });
        session.restart(chosen);
      }),
      "pick terminal folder",
    );

  const shownFolder = folder ?? pane.cwd;
  return (
    <div className="terminal-pane" data-terminal-pane={pane.id} data-testid="terminal-pane">
      <div className="terminal-pane__header" onPointerDown={() => session.clearAttention()}>
        <span className={classNames("terminal-pane__dot", `terminal-pane__dot--${dotOf(status)}`)} />
        <span className="terminal-pane__title">{paneTitle(pane, status.program)}</span>
        {shownFolder && (
          <span className="terminal-pane__folder" title={shownFolder}>
            {shownFolder}
          </span>
        )}
        <span className="terminal-pane__spacer" />
        <button
          type="button"
          className="icon-button"
          aria-label={t(focused ? "terminals:page.unfocus" : "terminals:page.focus")}
          onClick={onToggleFocus}
        >
          {focused ? "⊟" : "⊞"}
        </button>
        <button type="button" className="icon-button" aria-label={t("terminals:page.otherFolder")} onClick={pickFolder}>
          ⌂
        </button>
        <button type="button" className="icon-button" aria-label={t("terminals:page.close")} onClick={onClose}>
          ×
        </button>
      </div>
      {(status.error !== null || status.exited !== null) && (
        <div
          className={classNames("terminal-pane__band", status.error !== null && "terminal-pane__band--error")}
          role={status.error !== null ? "alert" : undefined}
        >
          {status.error ?? t("terminals:page.exited", { code: status.exited })}{" "}
          <button type="button" className="button button--ghost" onClick={() => session.restart(pane.cwd)}>
            {t("terminals:page.startAgain")}
          </button>
        </div>
      )}
      <div className="terminal-pane__screen" ref={screen} data-testid="terminal-view" />
    </div>
  );
}
