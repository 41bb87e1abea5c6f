// Front-end face of the native bridge: commands, events and the small helpers
// every view uses to call them the same way.
import * as transport from "./transport";
import { decodeBase64 } from "./base64";
import { errorText } from "./errors";
import { listKeepingLast, UNCHANGED_LISTS } from "./keptLists";
import { noteCommandOutcome } from "./syncStatus";
import type { CommandName, CommandResult, InvokeArgs } from "./commandTable";
import type { EventName, EventPayload, PageEventName } from "./eventTable";

export { errorText, isLostSession, isOffline } from "./errors";
export { isNativeShell, currentWindowLabel } from "./transport";
export type { CommandArgs, CommandName, CommandResult } from "./commandTable";
export type { EventName, EventPayload, PageEventName } from "./eventTable";

export interface ListenOptions {
  /** Only deliver events that were sent to windows with this label. */
  target?: string;
}

/** Runs a native command of the command table; resolves with its JSON result, rejects with its error. */
export function invoke<Name extends CommandName>(cmd: Name, ...[args]: InvokeArgs<Name>): Promise<CommandResult<Name>> {
  const given = (args ?? {}) as Record<string, unknown>;
  const call = UNCHANGED_LISTS.has(cmd)
    ? listKeepingLast<CommandResult<Name>>(cmd, given)
    : transport.invoke<CommandResult<Name>>(cmd, given);
  call.then(
    (result) => noteCommandOutcome(cmd, given, { result }),
    (error: unknown) => noteCommandOutcome(cmd, given, { error }),
  );
  return call;
}

/** Listens to a cross-window event; resolves with the function that stops listening. */
export function listen<Name extends EventName>(
  event: Name,
  handler: (payload: EventPayload<Name>) => void,
  options: ListenOptions = {},
): Promise<() => void> {
  if (options.target && options.target !== transport.currentWindowLabel()) {
    return Promise.resolve(() => {});
  }
  return transport.listen<EventPayload<Name>>(event, handler);
}

/** Listens to a cross-window event from this moment on, as a request about to be sent needs; returns what stops it. */
export function listenNow<Name extends EventName>(event: Name, handler: (payload: EventPayload<Name>) => void): () => void {
  return transport.listenNow<EventPayload<Name>>(event, handler);
}

/** Like `listen`, but stops after the first delivery. */
export async function once<Name extends EventName>(event: Name, handler: (payload: EventPayload<Name>) => void): Promise<() => void> {
  let stop: (() => void) | null = null;
  let done = false;
  const unlisten = await transport.listen<EventPayload<Name>>(event, (payload) => {
    if (done) return;
    done = true;
    stop?.();
    handler(payload);
  });
  stop = unlisten;
  if (done) unlisten();
  return unlisten;
}

/** Sends a page event to every window; the native events are the program's own to send. */
export function emit<Name extends PageEventName>(event: Name, payload: EventPayload<Name>): Promise<void> {
  return transport.emit(event, payload);
}

export function emitTo<Name extends PageEventName>(label: string, event: Name, payload: EventPayload<Name>): Promise<void> {
  return transport.emitTo(label, event, payload);
}

/** Fire-and-forget: a failure costs one console line and nothing else. */
export function logFailure(promise: Promise<unknown>, label: string): void {
  promise.catch((error) => {
    console.warn(`[zintra] ${label} failed:`, error);
  });
}

/** Resolves with the promise's value, or the fallback when it rejects. */
export function orFallback<T>(promise: Promise<T>, label: string, fallback: T): Promise<T> {
  return promise.catch((error) => {
    console.warn(`[zintra] ${label} failed:`, error);
    return fallback;
  });
}

/** Opens the system save dialog and writes the bytes to the chosen file. */
export function saveFileAs(name: string, bytes: Uint8Array | number[]): Promise<unknown> {
  return invoke("save_file_as", { name, bytes: Array.from(bytes) });
}

export function saveTextFileAs(name: string, text: string): Promise<unknown> {
  return saveFileAs(name, new TextEncoder().encode(text));
}

/** Downloads an attachment and offers it for saving under the given name. */
export async function saveAttachmentAs(id: string, name: string): Promise<unknown> {
  const reply = await invoke("attachment_download", { id });
  if (typeof reply?.dataBase64 !== "string") throw new Error(errorText("The attachment arrived without data."));
  return saveFileAs(name, decodeBase64(reply.dataBase64));
}
