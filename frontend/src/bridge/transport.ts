// The one module that knows how the page reaches the native side.
//
// Page -> native: a JSON text posted to the WebKit script message handler "zintra";
// the handler answers each message once, through the promise postMessage returns:
//   {"kind":"invoke","cmd":"name","args":{...},"pieces":true}
//       resolves with the command's result as JSON text, rejects with its error text;
//       a large result's text is filed first through window.__zintraBridge.file(number,
//       text) by the app's web process extension, and the call resolves with that number,
//       for which window.__zintraBridge.take(number) gives the text once.
//       A long list may be sent ahead in pieces while the command still reads it: each
//       piece, a JSON array of its next records, is handed to
//       window.__zintraBridge.piece(stream, place, text), which parses it at once; the
//       call then resolves with [stream, answer, joined]. With joined > 0 the answer is
//       the JSON text of the result without its records ("null": the result is the
//       records alone; else an object whose "records" they are), and the records are
//       the stream's pieces 0 to joined - 1 in order, which
//       window.__zintraBridge.joined(stream, joined) gives once. With joined 0 the
//       answer is the whole result as above, and the pieces are let go.
//       window.__zintraBridge.dropPieces(stream) lets a failed call's pieces go.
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
  piece(stream: number, place: number, text: string): void;
  joined(stream: number, count: number): unknown[] | undefined;
  dropPieces(stream: number): void;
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

/** A result, and the length of the JSON text it was read from. */
export interface Parsed {
  value: unknown;
  size: number;
}

/** The most pieces one answer comes in, and the most answers whose pieces are held at once. */
export const MOST_PIECES = 64;
export const MOST_STREAMS = 8;

// The pieces of answers still on their way, parsed as they came: by stream, then place.
// A piece beyond the bounds throws, so the extension does not take it and the
// native side sends the answer whole.
interface Piece {
  records: unknown[];
  size: number;
}
const streams = new Map<number, Map<number, Piece>>();

function keepPiece(stream: number, place: number, text: string): void {
  if (!Number.isInteger(place) || place < 0 || place >= MOST_PIECES) throw new Error(`no piece ${place} is taken`);
  let pieces = streams.get(stream);
  if (!pieces) {
    if (streams.size >= MOST_STREAMS) throw new Error("too many answers are on their way");
    pieces = new Map();
    streams.set(stream, pieces);
  }
  if (pieces.has(place)) throw new Error(`piece ${place} came twice`);
  const records: unknown = JSON.parse(text);
  if (!Array.isArray(records)) throw new Error("a piece is not a list");
  pieces.set(place, { records, size: text.length });
}

/** The stream's pieces 0 to count - 1 joined, with the length of their texts; taken once. */
function joinedPieces(stream: number, count: number): Parsed | undefined {
  const pieces = streams.get(stream);
  streams.delete(stream);
  if (!pieces || pieces.size !== count) return undefined;
  const inOrder: unknown[][] = [];
  let size = 0;
  for (let place = 0; place < count; place += 1) {
    const piece = pieces.get(place);
    if (!piece) return undefined;
    inOrder.push(piece.records);
    size += piece.size;
  }
  return { value: ([] as unknown[]).concat(...inOrder), size };
}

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
    piece: keepPiece,
    joined: (stream, count) => joinedPieces(stream, count)?.value as unknown[] | undefined,
    dropPieces(stream) {
      streams.delete(stream);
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

const LOST = "The answer was lost on its way to the page";

function answerText(answer: unknown): string {
  if (typeof answer !== "number") return answer as string;
  const text = window.__zintraBridge?.take(answer);
  if (text === undefined) throw LOST;
  return text;
}

function parsedText(text: string): Parsed {
  return { value: JSON.parse(text) as unknown, size: text.length };
}

function parsedAnswer(answer: unknown): Parsed {
  if (!Array.isArray(answer)) return parsedText(answerText(answer));
  const [stream, rest, joined] = answer as [number, unknown, number];
  if (joined === 0) {
    streams.delete(stream);
    return parsedText(answerText(rest));
  }
  const records = joinedPieces(stream, joined);
  if (!records) throw LOST;
  const text = answerText(rest);
  const frame = JSON.parse(text) as unknown;
  if (frame === null) return records;
  if (typeof frame !== "object" || Array.isArray(frame)) throw LOST;
  return { value: { ...frame, records: records.value }, size: text.length + records.size };
}

/** Invokes a native command; resolves with its JSON result and its text's length, rejects with its error text. */
export async function invokeParsed(cmd: string, args: Record<string, unknown> = {}): Promise<Parsed> {
  return parsedAnswer(await post({ kind: "invoke", cmd, args, pieces: true }));
}

/** Invokes a native command; resolves with its JSON result, rejects with its error text. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await invokeParsed(cmd, args)).value as T;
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
