// The one module that knows how the page reaches the native side.
//
// Page -> native: a JSON text posted to the WebKit script message handler "zintra":
//   {"kind":"invoke","id":N,"cmd":"name","args":{...}}
//   {"kind":"emit","event":"zintra://...","payload":...,"target":"label"|null}
// Native -> page: the native side calls window.__zintraBridge.settle(id, ok, value)
// and window.__zintraBridge.event(name, payload). It sets window.__ZINTRA_LABEL__
// before any page script runs; the native side never trusts that value itself.

type Listener = (payload: unknown) => void;

interface Pending {
  resolve: (value: unknown) => void;
  reject: (reason: unknown) => void;
}

interface NativeHandler {
  postMessage(message: string): void;
}

interface BridgeGlobal {
  settle(id: number, ok: boolean, value: unknown): void;
  event(name: string, payload: unknown): void;
}

declare global {
  interface Window {
    __ZINTRA_LABEL__?: string;
    __zintraBridge?: BridgeGlobal;
    webkit?: { messageHandlers?: Record<string, NativeHandler | undefined> };
  }
}

const pending = new Map<number, Pending>();
const listeners = new Map<string, Set<Listener>>();
let nextId = 1;

function nativeHandler(): NativeHandler | undefined {
  return typeof window === "undefined" ? undefined : window.webkit?.messageHandlers?.zintra;
}

/** True when the page runs inside the desktop shell. */
export function isNativeShell(): boolean {
  return nativeHandler() !== undefined;
}

/** The label of this window ("main", "quick", ...), or null outside the shell. */
export function currentWindowLabel(): string | null {
  return typeof window === "undefined" ? null : window.__ZINTRA_LABEL__ ?? null;
}

function installGlobal(): void {
  if (typeof window === "undefined" || window.__zintraBridge) return;
  window.__zintraBridge = {
    settle(id, ok, value) {
      const entry = pending.get(id);
      if (!entry) return;
      pending.delete(id);
      if (ok) entry.resolve(value);
      else entry.reject(value);
    },
    event(name, payload) {
      for (const listener of [...(listeners.get(name) ?? [])]) {
        try {
          listener(payload);
        } catch (error) {
          console.warn(`[zintra] listener of ${name} failed:`, error);
        }
      }
    },
  };
}

function post(message: object): void {
  const handler = nativeHandler();
  if (!handler) throw new Error("Not running inside the Zintra shell");
  handler.postMessage(JSON.stringify(message));
}

/** Invokes a native command; resolves with its JSON result, rejects with its error text. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  installGlobal();
  return new Promise<T>((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
    try {
      post({ kind: "invoke", id, cmd, args });
    } catch (error) {
      pending.delete(id);
      reject(error instanceof Error ? error.message : String(error));
    }
  });
}

/** Listens to a cross-window event; resolves with the function that stops listening. */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  installGlobal();
  const set = listeners.get(event) ?? new Set<Listener>();
  listeners.set(event, set);
  const listener = handler as Listener;
  set.add(listener);
  return () => {
    set.delete(listener);
  };
}

/** Sends an event to every listening window, or only to the windows with the given label. */
export async function emit(event: string, payload?: unknown, target: string | null = null): Promise<void> {
  installGlobal();
  post({ kind: "emit", event, payload: payload ?? null, target });
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return emit(event, payload, target);
}

installGlobal();
