import { invoke, listenNow, logFailure } from "../../bridge/commands";
import type { ChatStreamArgs } from "../../bridge/commandTable";
import type { ChatStreamEvent } from "../../bridge/eventTable";

export interface StreamStep {
  text: string;
  tool?: string;
  args?: string;
  streamId: string;
}

export interface StreamCallbacks {
  onDelta(text: string): void;
  onTool(tool: { name: string; raw: ChatStreamEvent }): void;
  onStep(step: StreamStep): void;
  onCommit(): void;
  onIds(tasks: unknown[]): void;
  onNoteIds(notes: unknown[]): void;
  onDone(): void;
  onCanceled?(): void;
  onError(kind: string, message: string): void;
}

export interface StreamHandle {
  cancel(): void;
  streamId: Promise<string | null>;
}

const AUTH_MARKS = ["401", "unauthorized", "session refresh failed", "sign in to cloud sync first", "refresh token"];

/** Tells the account view to re-read the sign-in state when a failure looks like a lost session. */
function announceAuthFailure(message: string): void {
  const lower = message.toLowerCase();
  if (AUTH_MARKS.some((mark) => lower.includes(mark))) window.dispatchEvent(new Event("zintra:backend-auth-changed"));
}

function record(value: unknown): Record<string, unknown> | null {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function text(value: unknown): string | null {
  return typeof value === "string" && value.length > 0 ? value : null;
}

function nestedName(value: unknown): string | null {
  return text(record(value)?.name);
}

function firstNamedElement(list: unknown): string | null {
  if (!Array.isArray(list)) return null;
  for (const element of list) {
    const name = nestedName(record(element)?.function) ?? nestedName(element);
    if (name) return name;
  }
  return null;
}

/** Providers name a tool call in many shapes; the first name found wins. */
export function toolNameOf(event: Record<string, unknown>): string {
  const tool = record(event.tool);
  const delta = record(event.delta);
  const data = record(event.data);
  const candidates: Array<() => string | null> = [
    () => text(event.name),
    () => text(event.toolName),
    () => text(event.tool_name),
    () => nestedName(event.function),
    () => nestedName(event.tool),
    () => nestedName(tool?.function),
    () => nestedName(event.toolCall),
    () => nestedName(event.tool_call),
    () => nestedName(event.tool_use),
    () => firstNamedElement(event.toolCalls),
    () => firstNamedElement(event.tool_calls),
    () => firstNamedElement(delta?.tool_calls),
    () => text(data?.name),
    () => text(data?.toolName),
    () => text(data?.tool_name),
    () => nestedName(data?.function),
    () => firstNamedElement(data?.tool_calls),
  ];
  for (const candidate of candidates) {
    const name = candidate();
    if (name) return name;
  }
  return "";
}

const TOOL_KINDS = new Set(["tool", "tool_call", "tool_start", "tool_use"]);

/**
 * Starts a streamed reply. The listener is in place before `chat_stream` is
 * invoked; events that arrive before the stream id is known wait in a queue
 * and are replayed in order once it is.
 */
export function streamChat(request: ChatStreamArgs, callbacks: StreamCallbacks): StreamHandle {
  let canceled = false;
  let streamId: string | null = null;
  let early: ChatStreamEvent[] = [];
  let unlisten: (() => void) | null = null;

  const cancel = () => {
    canceled = true;
    early = [];
    unlisten?.();
    unlisten = null;
  };

  const dispatch = (event: ChatStreamEvent) => {
    if (canceled || event.id !== streamId) return;
    const kind = event.kind;
    if (kind === "delta") callbacks.onDelta(typeof event.text === "string" ? event.text : "");
    else if (TOOL_KINDS.has(kind)) callbacks.onTool({ name: toolNameOf(event), raw: event });
    else if (kind === "step")
      callbacks.onStep({
        text: typeof event.text === "string" ? event.text : "",
        tool: text(event.tool) ?? undefined,
        args: typeof event.args === "string" ? event.args : undefined,
        streamId: streamId!,
      });
    else if (kind === "commit") callbacks.onCommit();
    else if (kind === "ids") callbacks.onIds(Array.isArray(event.tasks) ? event.tasks : []);
    else if (kind === "note_ids") callbacks.onNoteIds(Array.isArray(event.notes) ? event.notes : []);
    else if (kind === "done") {
      cancel();
      callbacks.onDone();
    } else if (kind === "canceled") {
      cancel();
      (callbacks.onCanceled ?? callbacks.onDone)();
    } else if (kind === "error") {
      cancel();
      const message = typeof event.message === "string" ? event.message : "";
      announceAuthFailure(message);
      callbacks.onError(typeof event.errorKind === "string" ? event.errorKind : "other", message);
    }
  };

  unlisten = listenNow("zintra://chat-stream", (event) => {
    if (canceled) return;
    if (streamId === null) early.push(event);
    else dispatch(event);
  });
  // Posted in the caller's own task: a page render scheduled meanwhile would hold it back.
  const started = invoke("chat_stream", request).then(
    (id) => {
      if (canceled) return null;
      streamId = id;
      const queued = early;
      early = [];
      for (const event of queued) dispatch(event);
      return id;
    },
    (error: unknown) => {
      if (canceled) return null;
      cancel();
      const message = error instanceof Error ? error.message : String(error);
      announceAuthFailure(message);
      callbacks.onError("other", message);
      return null;
    },
  );

  return { cancel, streamId: started };
}

export function stopChat(streamId: string): void {
  logFailure(invoke("chat_stop", { streamId }), "stop chat generation");
}
