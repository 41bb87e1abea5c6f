// The one module that knows how the page reaches the native side.
//
// Page -> native: a JSON text posted to the WebKit script message handler "zintra";
// the handler answers each message once, through the promise postMessage returns:
//   {"kind":"invoke","cmd":"name","args":{...}}
//       resolves with the command's result as JSON text, rejects with its error text;
//       a large result's text is filed first through window.__zintraBridge.file(number,
//       text) by the app's web process extension, and the call resolves with that number,
//       for which window.__zintraBridge.take(number) gives the text once
//   {"kind":"emit","event":"zintra://...","payload":...,"target":"label"|null}
//       resolves once the native side has handed the event to the windows
// Native -> page: the native side calls window.__zintraBridge.event(name, payload).
// It sets window.__ZINTRA_LABEL__ before any page script runs; the native side never
// trusts that value itself.

type Listener = (payload: unknown) => void;

interface NativeHandler {
  postMessage(message: string): Promise<unknown>;
}

interface BridgeGlobal {
  event(name: string, payload: unknown): void;
  file(number: number, text: string): void;
  take(number: number): string | undefined;
}

declare global {
  interface Window {
    __ZINTRA_LABEL__?: string;
    __zintraBridge?: BridgeGlobal;
    webkit?: { messageHandlers?: Record<string, NativeHandler | undefined> };
  }
}

const listeners = new Map<string, Set<Listener>>();
// Large answers' texts, each taken once by the call it answers.
const filedAnswers = new Map<number, string>();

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
    event(name, payload) {
      for (const listener of [...(listeners.get(name) ?? [])]) {
        try {
          listener(payload);
        } catch (error) {
          console.warn(`[zintra] listener of ${name} failed:`, error);
        }
      }
    },
    file(number, text) {
      filedAnswers.set(number, text);
    },
    take(number) {
      const text = filedAnswers.get(number);
      filedAnswers.delete(number);
      return text;
    },
  };
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Posts one message; resolves with the native answer, rejects with an error text. */
async function post(message: object): Promise<unknown> {
  const handler = nativeHandler();
  if (!handler) throw "Not running inside the Zintra shell";
  let text: string;
  try {
    text = JSON.stringify(message);
  } catch (error) {
    throw messageOf(error);
  }
  return handler.postMessage(text).catch((error: unknown) => {
    throw messageOf(error);
  });
}

function answerText(answer: unknown): string {
  if (typeof answer !== "number") return answer as string;
  const text = window.__zintraBridge?.take(answer);
  if (text === undefined) throw "The answer was lost on its way to the page";
  return text;
}

/** Invokes a native command; resolves with its result's JSON text, rejects with its error text. */
export async function invokeText(cmd: string, args: Record<string, unknown> = {}): Promise<string> {
  return answerText(await post({ kind: "invoke", cmd, args }));
}

/** Invokes a native command; resolves with its JSON result, rejects with its error text. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return JSON.parse(await invokeText(cmd, args)) as T;
}

/** Listens to a cross-window event from now on; returns the function that stops listening. */
export function listenNow<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  installGlobal();
  const set = listeners.get(event) ?? new Set<Listener>();
  listeners.set(event, set);
  const listener = handler as Listener;
  set.add(listener);
  return () => {
    set.delete(listener);
  };
}

/** Listens to a cross-window event; resolves with the function that stops listening. */
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  return listenNow(event, handler);
}

/** Sends an event to every listening window, or only to the windows with the given label. */
export async function emit(event: string, payload?: unknown, target: string | null = null): Promise<void> {
  await post({ kind: "emit", event, payload: payload ?? null, target });
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return emit(event, payload, target);
}

installGlobal();
