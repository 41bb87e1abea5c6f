// One cell of the terminals page: the pane's header and its session's screen.
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { t } from "../appearance/i18n";
import { invoke, logFailure } from "../bridge/commands";
import { classNames } from "../widgets/classNames";
import { useContextMenu, type ContextMenuItem } from "../widgets/ContextMenu";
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
  /** Whether the pane wants attention; `raised` when it has just turned on while shown. */
  onAttention(on: boolean, raised: boolean): void;
  onHeaderPress(event: ReactMouseEvent, title: string): void;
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

function paneMenu(session: TerminalSession): ContextMenuItem[] {
  return [
    {
      id: "copy",
      label: t("terminals:menu.copy"),
      shortcut: "Ctrl+Shift+C",
      disabled: !session.term.hasSelection(),
      onSelect: () => runClipboard(session, "copy"),
    },
    { id: "paste", label: t("terminals:menu.paste"), shortcut: "Ctrl+Shift+V", onSelect: () => runClipboard(session, "paste") },
    { id: "separator", type: "separator" },
    { id: "selectAll", label: t("terminals:menu.selectAll"), shortcut: "Ctrl+Shift+A", onSelect: () => runClipboard(session, "selectAll") },
    { id: "clear", label: t("terminals:menu.clearScrollback"), onSelect: () => session.term.clear() },
  ];
}

const dotOf = (status: SessionStatus) =>
  status.attention ? "waiting" : status.error !== null || status.exited !== null ? "dead" : status.busy ? "busy" : "idle";

function TitleEditor({ title, onDone }: { title: string; onDone(label: string | null): void }) {
  const done = useRef(false);
  const finish = (label: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(label);
  };
  return (
    <input
      className="terminal-pane__rename"
      aria-label={t("terminals:page.rename")}
      defaultValue={title}
      data-own-escape
      autoFocus
      onFocus={(event) => event.currentTarget.select()}
      onMouseDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        if (event.key === "Enter") finish(event.currentTarget.value.trim());
        else if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          finish(null);
        }
      }}
      onBlur={(event) => finish(event.currentTarget.value.trim())}
    />
  );
}

export function TerminalPane({ pane, focused, folder, onFolder, onChange, onToggleFocus, onClose, onAttention, onHeaderPress }: Props) {
  const screen = useRef<HTMLDivElement>(null);
  const session = acquireSession(pane.id, pane.cwd);
  const status = useStatus(session);
  const [renaming, setRenaming] = useState(false);
  const latest = useRef({ pane, onFolder, onChange, onAttention });
  latest.current = { pane, onFolder, onChange, onAttention };
  const menuTarget = useMemo(() => ({ getContextMenuItems: () => paneMenu(session) }), [session]);
  const { onContextMenu } = useContextMenu(menuTarget);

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
  const attentionSeen = useRef<boolean | null>(null);
  useEffect(() => {
    const raised = attentionSeen.current === false && status.attention;
    attentionSeen.current = status.attention;
    latest.current.onAttention(status.attention, raised);
  }, [status.attention]);

  const pickFolder = () =>
    logFailure(
      invoke("terminal_pick_directory").then((chosen) => {
        if (chosen) onChange({ ...pane, cwd: chosen });
      }),
      "pick terminal folder",
    );

  const title = paneTitle(pane, status.program);
  const shownFolder = folder ?? pane.cwd;
  const pressHeader = (event: ReactMouseEvent) => {
    session.clearAttention();
    if (!(event.target as Element).closest("button, input")) onHeaderPress(event, title);
  };
  return (
    <div className="terminal-pane" data-terminal-pane={pane.id} data-testid="terminal-pane" onContextMenu={onContextMenu}>
      <div className="terminal-pane__header" onMouseDown={pressHeader}>
        <span className={classNames("terminal-pane__dot", `terminal-pane__dot--${dotOf(status)}`)} />
        {renaming ? (
          <TitleEditor
            title={title}
            onDone={(label) => {
              setRenaming(false);
              if (label !== null) onChange({ ...pane, label });
            }}
          />
        ) : (
          <span className="terminal-pane__title" data-testid="terminal-title" onDoubleClick={() => setRenaming(true)}>
            {title}
          </span>
        )}
        {shownFolder && !renaming && (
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
