// One terminal pane: the user's shell, shown by xterm.js. Output arrives as
// `zintra://terminal` events in batches; keystrokes and sizes go back as commands.
import "@xterm/xterm/css/xterm.css";
import { FitAddon } from "@xterm/addon-fit";
import { Terminal } from "@xterm/xterm";
import { useEffect, useRef } from "react";
import { invoke, listen, logFailure } from "../bridge/commands";
import type { PageProps } from "../shell/pageTypes";

function decodeBase64(data: string): Uint8Array {
  const text = atob(data);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function newPaneId(): string {
  return `pane-${crypto.randomUUID()}`;
}

interface TerminalViewProps {
  /** The folder to start in; the home folder when absent. */
  cwd?: string | null;
}

/** A shell in a terminal that fills its container; closing the view ends the shell. */
export function TerminalView({ cwd = null }: TerminalViewProps) {
  const host = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const element = host.current;
    if (!element) return;
    const paneId = newPaneId();
    const terminal = new Terminal({ cursorBlink: true, fontFamily: "monospace", scrollback: 5000 });
    const fit = new FitAddon();
    terminal.loadAddon(fit);
    terminal.open(element);
    fit.fit();

    let ended = false;
    // Keys typed before the shell has started wait for it, in order.
    let opened = false;
    const waiting: string[] = [];
    const send = (data: string) => logFailure(invoke("terminal_write", { paneId, data }), "terminal_write");
    let stopListening: (() => void) | null = null;
    const listening = listen("zintra://terminal", (event) => {
      if (event.paneId !== paneId) return;
      if (event.kind === "output" && event.data) terminal.write(decodeBase64(event.data));
      if (event.kind === "exit") {
        ended = true;
        element.dataset.exitCode = String(event.code ?? "");
      }
    })
      .then((stop) => {
        stopListening = stop;
        const size = { cols: terminal.cols, rows: terminal.rows };
        return invoke("terminal_open", { paneId, cwd, ...size }).then(() => size);
      })
      .then((size) => {
        opened = true;
        if (size.cols !== terminal.cols || size.rows !== terminal.rows)
          logFailure(invoke("terminal_resize", { paneId, cols: terminal.cols, rows: terminal.rows }), "terminal_resize");
        waiting.splice(0).forEach(send);
      });
    logFailure(listening, "terminal_open");

    const input = terminal.onData((data) => {
      if (ended) return;
      if (opened) send(data);
      else waiting.push(data);
    });
    const resize = terminal.onResize(({ cols, rows }) => {
      if (opened && !ended) logFailure(invoke("terminal_resize", { paneId, cols, rows }), "terminal_resize");
    });
    const observer = new ResizeObserver(() => fit.fit());
    observer.observe(element);

    return () => {
      observer.disconnect();
      input.dispose();
      resize.dispose();
      const close = () => {
        stopListening?.();
        if (!ended) logFailure(invoke("terminal_close", { paneId }), "terminal_close");
      };
      void listening.then(close, close);
      terminal.dispose();
    };
  }, [cwd]);

  return <div className="terminal-view" data-testid="terminal-view" ref={host} style={{ height: "100%" }} />;
}

/** The terminals page: one pane in the home folder. */
export default function TerminalsPage(_props: PageProps) {
  return (
    <div className="page page--terminals" data-testid="page-terminals" style={{ height: "100%", padding: "0.5rem" }}>
      <TerminalView />
    </div>
  );
}
