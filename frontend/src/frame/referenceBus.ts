// Other pages hand the chat a task, note, finance item or note excerpt. The
// reference reaches this window's chat at once and the main window's through
// the shell; the shell's echo of a reference already delivered here is dropped.
import { currentWindowLabel, emit, invoke, logFailure } from "../bridge/commands";
import { subscribeCrossWindow } from "../bridge/subscription";

/** A task, note, finance item or note excerpt handed to the chat. */
export interface ChatReference {
  type: "task" | "note" | "finance" | "excerpt";
  id: string;
  label: string;
  financeKind?: string;
  text?: string;
  noteId?: string;
}

const IN_PAGE = "zintra:chat-reference-added";
const CROSS_WINDOW = "zintra://chat-reference-added";
const REFERENCE_TYPES = ["task", "note", "finance", "excerpt"];

interface Delivery {
  sourceId: string;
  reference: ChatReference;
}

const windowSourceId = `chat-ref-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;
const subscribers = new Set<(reference: ChatReference) => void>();
let queued: ChatReference[] = [];
/** References delivered in the page whose shell echo is still to come. */
const awaitedEchoes: string[] = [];
let listening = false;

function readReference(value: unknown): ChatReference | null {
  if (!value || typeof value !== "object") return null;
  const raw = value as Record<string, unknown>;
  if (typeof raw.type !== "string" || !REFERENCE_TYPES.includes(raw.type) || typeof raw.id !== "string") return null;
  return { ...(raw as unknown as ChatReference), label: typeof raw.label === "string" ? raw.label : "" };
}

function deliver(payload: unknown, inPage: boolean): void {
  const delivery = payload as Partial<Delivery> | null;
  const reference = readReference(delivery?.reference);
  if (!reference) return;
  const key = `${delivery?.sourceId ?? ""}\n${reference.type}\n${reference.id}`;
  if (inPage) awaitedEchoes.push(key);
  else {
    const echo = awaitedEchoes.indexOf(key);
    if (echo >= 0) {
      awaitedEchoes.splice(echo, 1);
      return;
    }
  }
  if (subscribers.size === 0) queued.push(reference);
  else for (const subscriber of [...subscribers]) subscriber(reference);
}

function listen(): void {
  if (listening) return;
  listening = true;
  window.addEventListener(IN_PAGE, (event) => deliver((event as CustomEvent).detail, true));
  const label = currentWindowLabel();
  if (label === null || label === "main") subscribeCrossWindow(CROSS_WINDOW, (payload) => deliver(payload, false));
}

/** Sends a reference to the chat and brings the chat forward. */
export function addChatReference(reference: ChatReference): void {
  listen();
  const payload: Delivery = { sourceId: windowSourceId, reference };
  window.dispatchEvent(new CustomEvent(IN_PAGE, { detail: payload }));
  logFailure(emit(CROSS_WINDOW, payload), "announce chat reference");
  logFailure(emit("zintra://open-side-chat", null), "open the side chat");
  logFailure(invoke("focus_main"), "bring the main window forward for the chat");
}

/** Every delivered reference; those that came before the first subscriber are handed to it. */
export function onChatReference(callback: (reference: ChatReference) => void): () => void {
  listen();
  subscribers.add(callback);
  const waiting = queued;
  queued = [];
  waiting.forEach(callback);
  return () => subscribers.delete(callback);
}
