import { clearNoteActivity, reportNoteTool } from "../../notes/noteActivity";
import { visibleReplyText } from "../cards/cardTags";
import { createSegmentBuilder } from "./segmentBuilder";
import { createTypewriter } from "./typewriter";
import type { StreamCallbacks, StreamStep } from "./streamChat";
import type { ReasoningStep, TurnProgress, TurnSegment } from "./turnTypes";

export const MAX_REPLY_CHARACTERS = 40_000;

export interface TurnResult {
  text: string;
  tools: string[];
  steps: ReasoningStep[];
  segments: TurnSegment[];
}

export interface TurnFailure {
  kind: string;
  message: string;
}

export interface TurnHooks {
  /** Whether the turn's generation is still the conversation's current one. */
  isCurrent(): boolean;
  onReply(shown: string): void;
  onProgress(progress: TurnProgress): void;
  /** The front-end side of a tool step (terminal, files, proposals). */
  onToolStep?(step: StreamStep): void;
  isTaskChanging?(tool: string): boolean;
  onTasksChanged?(): void;
  onIds?(tasks: unknown[]): void;
  onNoteIds?(notes: unknown[]): void;
  now?: () => number;
}

export interface TurnConsumer {
  callbacks: StreamCallbacks;
  result: Promise<TurnResult>;
  /** Ends the turn quietly, as a stop does. */
  cancel(): void;
}

const EMPTY_RESULT: TurnResult = { text: "", tools: [], steps: [], segments: [] };

/** Turns the stream's callbacks into one promise that settles once per turn. */
export function consumeTurn(hooks: TurnHooks): TurnConsumer {
  let resolve!: (result: TurnResult) => void;
  let reject!: (failure: TurnFailure) => void;
  const result = new Promise<TurnResult>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  let settled = false;
  const settle = (action: () => void) => {
    if (settled) return;
    settled = true;
    clearNoteActivity();
    action();
  };

  const builder = createSegmentBuilder(hooks.now);
  const tools: string[] = [];
  let received = 0;
  let raw = "";
  let visible = "";
  let taskChanging = false;
  let activeTool: string | null = null;
  let activeText: string | null = null;

  const publish = (extra: Partial<TurnProgress> = {}) =>
    hooks.onProgress({ segments: builder.segments(), steps: builder.steps(), activeText, activeTool, ...extra });

  const replyTyper = createTypewriter(hooks.onReply, () => {
    const textSegments = builder.segments().filter((s): s is { kind: "text"; text: string } => s.kind === "text");
    const last = textSegments.at(-1)?.text.trim() ?? "";
    const segments = builder.segments();
    const steps = segments.flatMap((s) => (s.kind === "reasoning" ? s.steps : []));
    settle(() => resolve({ text: last, tools, steps, segments }));
  });
  const stepTyper = createTypewriter(
    (shown) => {
      activeText = shown;
      publish();
    },
    () => {},
  );

  const noteTool = (tool: string) => {
    if (!tools.includes(tool)) tools.push(tool);
    if (hooks.isTaskChanging?.(tool)) taskChanging = true;
  };

  const stale = () => {
    if (hooks.isCurrent()) return false;
    replyTyper.cancel();
    stepTyper.cancel();
    settle(() => resolve(EMPTY_RESULT));
    return true;
  };

  const restartReply = () => {
    replyTyper.restart();
    raw = "";
    visible = "";
    hooks.onReply("");
  };

  const callbacks: StreamCallbacks = {
    onDelta(text) {
      if (stale()) return;
      received += text.length;
      if (received > MAX_REPLY_CHARACTERS) {
        stepTyper.cancel();
        replyTyper.cancel();
        settle(() => reject({ kind: "too_long", message: "The response ran too long and was stopped." }));
        return;
      }
      if (builder.pushDelta(text)) {
        activeText = null;
        activeTool = null;
        publish();
      }
      raw += text;
      const next = visibleReplyText(raw);
      if (next.length > visible.length && next.startsWith(visible)) replyTyper.push(next.slice(visible.length));
      visible = next;
    },
    onStep(step) {
      if (stale()) return;
      stepTyper.restart();
      if (builder.hasPending()) {
        builder.commit();
        restartReply();
      }
      builder.pushStep(step.text, step.tool, step.args);
      if (step.tool) noteTool(step.tool);
      reportNoteTool(step.tool ?? "", step.args);
      hooks.onToolStep?.(step);
      activeText = null;
      activeTool = step.tool ?? null;
      publish();
      stepTyper.push(step.text.trim());
    },
    onTool({ name }) {
      if (stale() || name === "") return;
      noteTool(name);
      activeTool = name;
      publish();
    },
    onCommit() {
      if (stale()) return;
      if (builder.commit()) {
        restartReply();
        publish();
      }
    },
    onIds(tasks) {
      if (!stale()) hooks.onIds?.(tasks);
    },
    onNoteIds(notes) {
      if (!stale()) hooks.onNoteIds?.(notes);
    },
    onDone() {
      if (stale()) return;
      const hadPending = builder.hasPending();
      stepTyper.cancel();
      builder.finish();
      activeText = null;
      activeTool = null;
      if (!hadPending) publish();
      if (taskChanging) hooks.onTasksChanged?.();
      replyTyper.finish();
    },
    onError(kind, message) {
      if (stale()) return;
      stepTyper.cancel();
      replyTyper.cancel();
      settle(() => reject({ kind, message }));
    },
  };

  return {
    callbacks,
    result,
    cancel() {
      stepTyper.cancel();
      replyTyper.cancel();
      settle(() => resolve(EMPTY_RESULT));
    },
  };
}
