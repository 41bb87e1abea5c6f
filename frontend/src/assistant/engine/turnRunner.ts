// One turn of a conversation: from the user's message to the stored reply.
import { logFailure } from "../../bridge/commands";
import { localeTag } from "../../appearance/i18n";
import { refreshTasks } from "../../tasks/taskStore";
import { readChatModel } from "./chatModels";
import { approvedOutputs, clearApprovedOutputs, clearApprovedResults } from "../agent/agentState";
import { dispatchToolStep } from "../agent/toolDispatch";
import { clearRuntime, patchRuntime, showStreamingReply } from "./chatRuntime";
import { readChatMode } from "./chatMode";
import { reviseProfile } from "./profile";
import { notifyReplyFinished } from "./replyNotice";
import { isCurrentGeneration, nextGeneration } from "./generations";
import { attachApprovedOutput, buildChatHistory, fromFirstUserTurn } from "./history";
import { buildRequestContext, type RequestContext } from "./requestContext";
import { stopChat, streamChat } from "./streamChat";
import { cachedToolOutput, commandKey, rememberToolOutput } from "./toolOutput";
import { consumeTurn, type TurnFailure } from "./turnStream";
import { EMPTY_PROGRESS, type ChatMessage, type TurnSegment } from "./turnTypes";

export const EMPTY_REPLY = "I didn't get a usable response back. Try me again in a moment.";

const TASK_CHANGING = new Set([
  "tasks.create",
  "tasks.update",
  "tasks.complete",
  "tasks.delete",
  "tasks.set_deadline",
  "tasks.schedule",
  "tasks.reschedule",
]);

export function normalizeToolName(name: string): string {
  const trimmed = name.trim();
  if (trimmed.includes(".")) return trimmed;
  return trimmed.replace(/^(tasks|notes|finance)_/, "$1.");
}

export const isTaskChangingTool = (name: string) => TASK_CHANGING.has(normalizeToolName(name));

interface Running {
  cancel(): void;
  streamId: string | null;
}

const running = new Map<string, Running>();
const recentIds = new Map<string, { tasks?: unknown[]; notes?: unknown[] }>();

export interface TurnEnds {
  /** Appends the reply to the conversation (or to the turn's input when the conversation moved on) and saves. */
  appendReply(conversationId: string, input: ChatMessage[], reply: ChatMessage): void;
  /** Changes the stored messages of a conversation (approved outputs reaching their steps). */
  updateMessages(conversationId: string, change: (messages: ChatMessage[]) => ChatMessage[]): void;
}

/** Outputs the user approved since the last turn reach the cache and the steps that asked for them. */
function takeApprovedOutputs(conversationId: string, ends: TurnEnds): void {
  clearApprovedResults();
  const approved = approvedOutputs();
  if (approved.length === 0) return;
  for (const { command, output } of approved) rememberToolOutput(command, output);
  ends.updateMessages(conversationId, (messages) =>
    approved.reduce((current, { command, output }) => attachApprovedOutput(current, command, output), messages),
  );
  clearApprovedOutputs();
}

function withCachedOutputs(segments: TurnSegment[]): TurnSegment[] {
  return segments.map((segment) =>
    segment.kind === "text"
      ? segment
      : {
          ...segment,
          steps: segment.steps.map((step) => {
            if (step.output !== undefined) return step;
            const output = cachedToolOutput(commandKey(step.tool, step.args));
            return output === null ? step : { ...step, output };
          }),
        },
  );
}

/**
 * Begins the reads a turn's request is built from. A turn started from a click
 * begins them before the page draws the turn's start, whose painting would
 * otherwise hold their answers back and the stream's start with them. Given
 * their answer, `runTurn` posts the turn's request before it returns.
 */
export function readTurnContext(): Promise<RequestContext> {
  const context = buildRequestContext();
  context.catch(() => {});
  return context;
}

export async function runTurn(
  conversationId: string,
  messages: ChatMessage[],
  userText: string,
  ends: TurnEnds,
  turnContext: Promise<RequestContext> | RequestContext = readTurnContext(),
): Promise<void> {
  const history = fromFirstUserTurn(buildChatHistory(messages, approvedOutputs()));
  if (history.length === 0) return;
  const replyId = `o-${Date.now()}`;
  cancelRunning(conversationId);
  const generation = nextGeneration(conversationId);
  const current = () => isCurrentGeneration(conversationId, generation);
  patchRuntime(conversationId, { typing: true, streamingReply: "", process: EMPTY_PROGRESS, error: null });

  let context = turnContext;
  if (context instanceof Promise) {
    try {
      context = await context;
    } catch (error) {
      if (current()) fail(conversationId, { kind: "other", message: String(error) }, userText);
      return;
    }
    if (!current()) return;
  }
  takeApprovedOutputs(conversationId, ends);
  const { armed } = readChatMode();

  const consumer = consumeTurn({
    isCurrent: current,
    onReply: (shown) => showStreamingReply(conversationId, shown),
    onProgress: (process) => patchRuntime(conversationId, { process }),
    onToolStep: (step) => void dispatchToolStep(step, armed),
    isTaskChanging: isTaskChangingTool,
    onTasksChanged: () => logFailure(refreshTasks("chat-tools"), "refresh tasks after chat tools"),
    onIds: (tasks) => recentIds.set(conversationId, { ...recentIds.get(conversationId), tasks }),
    onNoteIds: (notes) => recentIds.set(conversationId, { ...recentIds.get(conversationId), notes }),
  });
  const remembered = recentIds.get(conversationId);
  const handle = streamChat(
    {
      ...context,
      focusContext: context.focusContext ?? null,
      history,
      recentTaskIds: (remembered?.tasks ?? []) as { id: string; title: string }[],
      recentNoteIds: (remembered?.notes ?? []) as { id: string; title: string; age: number }[],
      agentTerminalArmed: armed,
      model: readChatModel(),
      locale: localeTag(),
    },
    consumer.callbacks,
  );
  const entry: Running = {
    streamId: null,
    cancel: () => {
      handle.cancel();
      consumer.cancel();
    },
  };
  running.set(conversationId, entry);
  void handle.streamId.then((id) => {
    if (!current()) handle.cancel();
    else entry.streamId = id;
  });

  try {
    const result = await consumer.result;
    if (!current()) return;
    const text = result.text.trim() || EMPTY_REPLY;
    const reply: ChatMessage = { id: replyId, role: "zintra", text };
    if (result.tools.length > 0) reply.tools = result.tools;
    if (result.segments.length > 0) reply.segments = withCachedOutputs(result.segments);
    clearRuntime(conversationId);
    ends.appendReply(conversationId, messages, reply);
    const turns = [...history.slice(-7), { role: "assistant", content: text }];
    logFailure(reviseProfile(turns), "revise user profile");
    logFailure(notifyReplyFinished(conversationId, text), "notify reply finished");
    running.delete(conversationId);
  } catch (failure) {
    if (current()) fail(conversationId, failure as TurnFailure, userText);
  }
}

function fail(conversationId: string, failure: TurnFailure, retryText: string): void {
  patchRuntime(conversationId, {
    typing: false,
    streamingReply: "",
    process: EMPTY_PROGRESS,
    error: { kind: failure.kind || "other", message: failure.message ?? "", retryText },
  });
  // A reply stopped at its cap still streams: its events are no longer listened to.
  cancelRunning(conversationId);
}

function cancelRunning(conversationId: string): void {
  running.get(conversationId)?.cancel();
  running.delete(conversationId);
}

/** Makes a conversation's running turn harmless at once; the native stream is told to stop too. */
export function stopTurn(conversationId: string): void {
  const entry = running.get(conversationId);
  if (entry?.streamId) stopChat(entry.streamId);
  nextGeneration(conversationId);
  cancelRunning(conversationId);
  clearRuntime(conversationId);
}

export function forgetConversationTurns(conversationId: string): void {
  cancelRunning(conversationId);
  recentIds.delete(conversationId);
  nextGeneration(conversationId);
  clearRuntime(conversationId);
}
