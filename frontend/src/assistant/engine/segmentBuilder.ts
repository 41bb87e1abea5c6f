import type { ReasoningStep, TurnSegment } from "./turnTypes";

/** Splits a streamed reply into reasoning and text segments as steps and deltas arrive. */
export function createSegmentBuilder(now: () => number = Date.now) {
  const segments: TurnSegment[] = [];
  let steps: ReasoningStep[] = [];
  let reasoningStart: number | null = null;
  let pending = "";
  let activeText: string | null = null;
  let activeTool: string | null = null;

  const closeReasoning = (): boolean => {
    if (steps.length === 0) {
      reasoningStart = null;
      return false;
    }
    const durationMs = reasoningStart === null ? 0 : Math.max(0, now() - reasoningStart);
    segments.push({ kind: "reasoning", steps, durationMs });
    steps = [];
    reasoningStart = null;
    activeText = null;
    activeTool = null;
    return true;
  };

  const commit = (): boolean => {
    const text = pending;
    pending = "";
    if (text.trim() === "") return false;
    segments.push({ kind: "text", text });
    return true;
  };

  return {
    pushStep(text: string, tool?: string, args?: string): void {
      commit();
      if (reasoningStart === null) reasoningStart = now();
      const caption = text.trim();
      if (caption !== "") {
        const step: ReasoningStep = { text: caption, at: now() };
        if (tool !== undefined) step.tool = tool;
        if (args !== undefined) step.args = args;
        steps.push(step);
      }
      activeText = caption === "" ? null : caption;
      activeTool = tool ?? null;
    },
    /** Returns whether this delta closed an open reasoning segment. */
    pushDelta(text: string): boolean {
      pending += text;
      return pending.trim() !== "" ? closeReasoning() : false;
    },
    commit,
    finish(): void {
      closeReasoning();
      commit();
    },
    hasPending: () => pending.trim() !== "",
    segments: () => segments.slice(),
    steps: () => steps.slice(),
    active: () => ({ activeText, activeTool }),
  };
}

export type SegmentBuilder = ReturnType<typeof createSegmentBuilder>;
