// One live session per terminal pane: it owns the emulator, opens the native terminal
// once the pane first has a size, carries keys, output, sizes and status, and outlives
// its view (tab switches and layout changes park its element off screen).
import "@xterm/xterm/css/xterm.css";
import { FitAddon } from "@xterm/addon-fit";
import { Terminal, type IDisposable } from "@xterm/xterm";
import { invoke, listen, logFailure } from "../bridge/commands";
import { friendlyErrorText } from "../appearance/errorTexts";
import type { TerminalEvent } from "../bridge/eventTable";
import { afterNextPaint } from "../frame/afterPaint";
import { baseFontSize, emulatorTheme, FONT_FAMILY, fontSize, steppedZoom } from "./emulatorLook";
import { giveWayToFlood, measureCharacters, warmEmulatorOnce } from "./emulatorWarmUp";
import { folderFromOsc7 } from "./osc7";
import { OutputFeed } from "./outputFeed";
import { syncScrollbarOncePerFrame } from "./scrollbarSync";

export interface SessionStatus {
  program: string;
  error: string | null;
  exited: number | null;
  busy: boolean;
  attention: boolean;
}

export type ClipboardAction = "copy" | "paste" | "selectAll";

export interface ViewCallbacks {
  onFolder?(folder: string): void;
  onZoom?(zoom: number): void;
  onClipboard?(action: ClipboardAction): void;
}

// Opens and closes of one pane run one after another, so a restart's close reaches
// the native side before its new open.
const chains = new Map<string, Promise<unknown>>();
function chained<T>(paneId: string, step: () => Promise<T>): Promise<T> {
  const next = (chains.get(paneId) ?? Promise.resolve()).then(step, step);
  const settled = next.then(
    () => undefined,
    () => undefined,
  );
  chains.set(paneId, settled);
  void settled.then(() => {
    if (chains.get(paneId) === settled) chains.delete(paneId);
  });
  return next;
}

const handlers = new Map<string, (event: TerminalEvent) => void>();
let listening: Promise<unknown> | null = null;
function onPaneEvents(paneId: string, handler: (event: TerminalEvent) => void): () => void {
  handlers.set(paneId, handler);
  listening ??= listen("zintra://terminal", (event) => handlers.get(event.paneId)?.(event));
  logFailure(listening, "listen to terminals");
  return () => {
    if (handlers.get(paneId) === handler) handlers.delete(paneId);
  };
}

let parking: HTMLElement | null = null;
function parkingElement(): HTMLElement {
  if (!parking) {
    parking = document.createElement("div");
    parking.dataset.terminalParking = "";
    parking.style.cssText = "position:fixed;left:-10000px;top:0;width:0;height:0;overflow:hidden";
    document.body.appendChild(parking);
  }
  return parking;
}

// The engine's own decoder where it has one: a batch of output is then decoded in a
// fraction of the time, without a string of its bytes made on the way.
const engineDecoder = (Uint8Array as { fromBase64?: (text: string) => Uint8Array }).fromBase64?.bind(Uint8Array);

function decodeBase64(data: string): Uint8Array {
  if (engineDecoder) return engineDecoder(data);
  const text = atob(data);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/** The folder the pane's shell is in now, as the system sees it; null when it cannot tell. */
export const shellFolder = (paneId: string): Promise<string | null> => invoke("terminal_cwd", { paneId });

// A shell that does not report its folder is asked once its output has been quiet this
// long after a command was entered, by when a `cd` has been carried out.
const FOLDER_CHECK_DELAY_MS = 150;

// The emulator draws output more slowly than a program can make it, and drops what it
// holds beyond about 50 MB. Past the high mark of output it has not yet taken in, the
// shell's output is held at the source; below the low mark it flows again. The low
// mark leaves the emulator enough to parse while the release reaches the native side
// and the next batch comes back, which takes two batching frames and more: at 256 KiB
// it ran out first, and a flood was drawn about a quarter more slowly.
const HOLD_ABOVE_BYTES = 2 << 20;
const RELEASE_BELOW_BYTES = 1 << 20;

// More output waiting than a prompt or a short command's is a flood.
const FLOOD_BYTES = 64 << 10;

const EXITED_NOTICE = new TextEncoder().encode("\r\n\x1b[2m— the shell exited —\x1b[0m\r\n");

const ZOOM_KEYS: Record<string, number> = { "=": 1, "+": 1, "-": -1, _: -1, "0": 0 };
const CLIPBOARD_KEYS: Record<string, ClipboardAction> = { c: "copy", v: "paste", a: "selectAll" };

export class TerminalSession {
  readonly element: HTMLDivElement;
  readonly term: Terminal;
  status: SessionStatus = { program: "", error: null, exited: null, busy: false, attention: false };
  private readonly fitAddon = new FitAddon();
  private folder: string;
  private zoom = 0;
  private sent = { cols: 0, rows: 0 };
  private opened = false;
  private disposed = false;
  private callbacks: ViewCallbacks = {};
  private reportsFolder = false;
  private folderStale = false;
  private folderCheck: ReturnType<typeof setTimeout> | undefined;
  private outputHeld = false;
  private readonly output = new OutputFeed(
    (piece, parsed) => this.term.write(piece, parsed),
    () => {
      if (this.outputHeld && this.output.pending < RELEASE_BELOW_BYTES) this.holdOutput(false);
    },
  );
  private readonly listeners = new Set<(status: SessionStatus) => void>();
  private readonly cleanups: (() => void)[] = [];

  constructor(
    readonly id: string,
    folder: string,
  ) {
    this.folder = folder;
    this.element = document.createElement("div");
    this.element.className = "terminal-session";
    this.element.style.cssText = "width:100%;height:100%";
    parkingElement().appendChild(this.element);
    this.term = new Terminal({
      scrollback: 5000,
      cursorBlink: true,
      fontFamily: FONT_FAMILY,
      fontSize: fontSize(baseFontSize(), 0),
      theme: emulatorTheme(),
      allowProposedApi: false,
    });
    this.term.loadAddon(this.fitAddon);
    this.term.open(this.element);
    syncScrollbarOncePerFrame(this.term);
    void afterNextPaint().then(() => {
      if (!this.disposed) measureCharacters(this.term);
    });
    this.cleanups.push(onPaneEvents(id, (event) => this.onEvent(event)));
    this.watchFocus();
    this.installHandlers();
    const resize = new ResizeObserver(() => this.fit());
    resize.observe(this.element);
    const looks = new MutationObserver(() => this.applyLook());
    looks.observe(document.documentElement, { attributes: true, attributeFilter: ["class", "style"] });
    this.cleanups.push(
      () => resize.disconnect(),
      () => looks.disconnect(),
      () => clearTimeout(this.folderCheck),
    );
  }

  attach(container: HTMLElement, callbacks: ViewCallbacks): void {
    this.callbacks = callbacks;
    container.appendChild(this.element);
    this.fit();
  }

  detach(): void {
    this.callbacks = {};
    // A pane closed while shown is disposed before its view is taken down.
    if (!this.disposed) parkingElement().appendChild(this.element);
  }

  subscribe(listener: (status: SessionStatus) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  setZoom(steps: number): void {
    if (steps === this.zoom) return;
    this.zoom = steps;
    this.applyLook();
    requestAnimationFrame(() => this.fit());
  }

  clearAttention(): void {
    if (this.status.attention) this.update({ attention: false });
  }

  restart(folder: string): void {
    this.folder = folder;
    this.reportsFolder = false;
    this.update({ error: null, exited: null, program: "", attention: false, busy: false });
    logFailure(
      chained(this.id, () => invoke("terminal_close", { paneId: this.id })),
      "close terminal",
    );
    this.term.reset();
    this.outputHeld = false;
    this.opened = false;
    this.sent = { cols: 0, rows: 0 };
    this.fit();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.cleanups.splice(0).forEach((cleanup) => cleanup());
    this.listeners.clear();
    this.output.close();
    logFailure(
      chained(this.id, () => invoke("terminal_close", { paneId: this.id })),
      "close terminal",
    );
    this.term.dispose();
    this.element.remove();
  }

  /** Fits the emulator to its element and tells the native side; the first real size opens the shell. */
  fit(): void {
    if (this.disposed || this.element.clientWidth === 0 || this.element.clientHeight === 0) return;
    this.fitAddon.fit();
    const { cols, rows } = this.term;
    if (cols === this.sent.cols && rows === this.sent.rows) return;
    this.sent = { cols, rows };
    if (this.opened) {
      logFailure(invoke("terminal_resize", { paneId: this.id, cols, rows }), "resize terminal");
      return;
    }
    this.opened = true;
    const cwd = this.folder || null;
    chained(this.id, () => invoke("terminal_open", { paneId: this.id, cwd, cols, rows })).then(
      (reply) => {
        this.update({ program: reply.program });
        if (reply.cwd) this.callbacks.onFolder?.(reply.cwd);
      },
      (error) => this.update({ error: friendlyErrorText(error) }),
    );
  }

  private update(patch: Partial<SessionStatus>): void {
    this.status = { ...this.status, ...patch };
    this.listeners.forEach((listener) => listener(this.status));
  }

  private raiseAttention(): void {
    if (this.status.attention || this.element.contains(document.activeElement)) return;
    this.update({ attention: true });
  }

  private onEvent(event: TerminalEvent): void {
    if (event.kind === "output" && event.data) {
      this.writeOutput(typeof event.data === "string" ? decodeBase64(event.data) : event.data);
      if (this.folderStale) this.scheduleFolderCheck();
    } else if (event.kind === "activity" && event.busy !== undefined && event.busy !== this.status.busy) this.update({ busy: event.busy });
    else if (event.kind === "finished") this.raiseAttention();
    else if (event.kind === "exit") {
      this.status = { ...this.status, exited: event.code ?? 0, busy: false };
      // After the output still on its way into the emulator, which the shell wrote first.
      this.output.push(EXITED_NOTICE);
      this.raiseAttention();
      this.update({});
    }
  }

  private watchFocus(): void {
    const input = this.term.textarea;
    if (!input) return;
    const focused = () => this.clearAttention();
    input.addEventListener("focus", focused);
    this.cleanups.push(() => input.removeEventListener("focus", focused));
  }

  private installHandlers(): void {
    const disposables: IDisposable[] = [
      this.term.onData((data) => {
        this.clearAttention();
        if (!this.reportsFolder && /[\r\n]/.test(data)) this.folderStale = true;
        logFailure(invoke("terminal_write", { paneId: this.id, data }), "write to terminal");
      }),
      this.term.onBell(() => this.raiseAttention()),
      this.term.parser.registerOscHandler(7, (value) => {
        const folder = folderFromOsc7(value);
        if (folder !== null) {
          this.reportsFolder = true;
          this.folderStale = false;
          this.callbacks.onFolder?.(folder);
        }
        return true;
      }),
    ];
    this.term.attachCustomKeyEventHandler((event) => this.interceptKey(event));
    this.cleanups.push(() => disposables.forEach((disposable) => disposable.dispose()));
  }

  private writeOutput(bytes: Uint8Array): void {
    this.output.push(bytes);
    if (this.output.pending > FLOOD_BYTES) giveWayToFlood();
    if (!this.outputHeld && this.output.pending > HOLD_ABOVE_BYTES) this.holdOutput(true);
  }

  private holdOutput(held: boolean): void {
    this.outputHeld = held;
    if (!this.disposed) logFailure(invoke("terminal_hold_output", { paneId: this.id, held }), "hold terminal output");
  }

  private scheduleFolderCheck(): void {
    clearTimeout(this.folderCheck);
    this.folderCheck = setTimeout(() => {
      this.folderStale = false;
      shellFolder(this.id).then(
        (folder) => {
          if (folder && !this.disposed) this.callbacks.onFolder?.(folder);
        },
        (error) => console.warn("[zintra] read terminal folder failed:", error),
      );
    }, FOLDER_CHECK_DELAY_MS);
  }

  /** Clipboard and zoom keys go to the view, never to the shell. */
  private interceptKey(event: KeyboardEvent): boolean {
    if (!event.ctrlKey || event.altKey || event.metaKey) return true;
    const clipboard = event.shiftKey ? CLIPBOARD_KEYS[event.key.toLowerCase()] : undefined;
    const zoomStep = ZOOM_KEYS[event.key];
    if (!clipboard && zoomStep === undefined) return true;
    if (event.type === "keydown") {
      event.preventDefault();
      if (clipboard) this.callbacks.onClipboard?.(clipboard);
      else this.callbacks.onZoom?.(zoomStep === 0 ? 0 : steppedZoom(baseFontSize(), this.zoom, zoomStep));
    }
    return false;
  }

  private applyLook(): void {
    this.term.options.theme = emulatorTheme();
    this.term.options.fontSize = fontSize(baseFontSize(), this.zoom);
    this.fit();
  }
}

const sessions = new Map<string, TerminalSession>();

export function acquireSession(paneId: string, folder: string): TerminalSession {
  let session = sessions.get(paneId);
  if (!session) {
    session = new TerminalSession(paneId, folder);
    sessions.set(paneId, session);
    logFailure(warmEmulatorOnce(FONT_FAMILY, fontSize(baseFontSize(), 0)), "warm the terminal emulator");
  }
  return session;
}

export const peekSession = (paneId: string): TerminalSession | null => sessions.get(paneId) ?? null;

export function disposeSessions(paneIds: Iterable<string>): void {
  for (const id of paneIds) {
    sessions.get(id)?.dispose();
    sessions.delete(id);
  }
}

export function reapSessions(keep: Set<string>): void {
  disposeSessions([...sessions.keys()].filter((id) => !keep.has(id)));
}
