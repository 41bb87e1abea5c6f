// Run-time state of the turns in flight, one record per conversation, shared by
// every chat view of the window and mirrored to the other windows.
import { emit, listen, logFailure } from "../../bridge/commands";
import { createModuleStore } from "../../storage/moduleStore";
import { EMPTY_PROGRESS, type ChatError, type TurnProgress } from "./turnTypes";

export interface ChatRuntime {
  typing: boolean;
  streamingReply: string;
  process: TurnProgress;
  error: ChatError | null;
}

export const IDLE_RUNTIME: ChatRuntime = { typing: false, streamingReply: "", process: EMPTY_PROGRESS, error: null };

export const runtimeStore = createModuleStore<Record<string, ChatRuntime>>({});

const sourceId = `chat-runtime-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;

function announce(conversationId: string, runtime: ChatRuntime | null): void {
  logFailure(emit("zintra://chat-runtime-changed", { sourceId, conversationId, runtime }), "announce chat runtime");
}

function apply(conversationId: string, runtime: ChatRuntime | null): void {
  runtimeStore.set((table) => {
    const next = { ...table };
    if (runtime) next[conversationId] = runtime;
    else delete next[conversationId];
    return next;
  });
}

// Typed-out text changes every few milliseconds, more often than the page draws:
// the newest text waits for the next frame, and any other change to the
// conversation's state applies the waiting text first, so the order holds.
const waitingReplies = new Map<string, string>();
let frameRequested = false;

function applyWaitingReplies(): void {
  frameRequested = false;
  for (const conversationId of [...waitingReplies.keys()]) applyWaitingReply(conversationId);
}

function applyWaitingReply(conversationId: string): void {
  const shown = waitingReplies.get(conversationId);
  if (shown === undefined) return;
  waitingReplies.delete(conversationId);
  patchRuntime(conversationId, { streamingReply: shown });
}

/** Shows the reply's typed-out text from the next frame on; other windows only follow the state. */
export function showStreamingReply(conversationId: string, shown: string): void {
  if (typeof requestAnimationFrame !== "function") return patchRuntime(conversationId, { streamingReply: shown });
  waitingReplies.set(conversationId, shown);
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(applyWaitingReplies);
}

export function patchRuntime(conversationId: string, patch: Partial<ChatRuntime>): void {
  applyWaitingReply(conversationId);
  const runtime = { ...(runtimeStore.get()[conversationId] ?? IDLE_RUNTIME), ...patch };
  apply(conversationId, runtime);
  if (!("streamingReply" in patch && Object.keys(patch).length === 1)) announce(conversationId, runtime);
}

export function clearRuntime(conversationId: string): void {
  waitingReplies.delete(conversationId);
  if (!(conversationId in runtimeStore.get())) return;
  apply(conversationId, null);
  announce(conversationId, null);
}

let following = false;

/** Applies other windows' run-time changes to this window's table. */
export function followOtherWindows(): void {
  if (following) return;
  following = true;
  void listen("zintra://chat-runtime-changed", (payload) => {
    const change = payload as { sourceId?: string; conversationId?: string; runtime?: ChatRuntime | null } | null;
    if (!change || change.sourceId === sourceId || typeof change.conversationId !== "string") return;
    apply(change.conversationId, change.runtime ?? null);
  }).catch(() => {
    following = false;
  });
}
