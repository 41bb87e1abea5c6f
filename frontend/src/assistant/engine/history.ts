import type { ChatTurn } from "../../bridge/commandTable";
import { argumentsText, cachedToolOutput, commandKey, GATED_TOOLS, trimOutput } from "./toolOutput";
import type { ChatMessage, ReasoningStep } from "./turnTypes";

export interface ApprovedOutput {
  command: string;
  output: string;
}

const GATED_MISSING =
  "No result was recorded for this call. Its output is not available and it may not have run — do not treat it as done, and issue it again if you still need it.";

function stepLists(message: ChatMessage): ReasoningStep[][] {
  if (message.segments && message.segments.length > 0)
    return message.segments.flatMap((segment) => (segment.kind === "reasoning" ? [segment.steps] : []));
  return [message.reasoning ?? []];
}

function allSteps(messages: ChatMessage[]): ReasoningStep[] {
  return messages.filter((m) => m.role === "zintra").flatMap((m) => stepLists(m).flat());
}

/** An approved output belongs to the last gated call of its command. */
function approvedByGatedOrdinal(messages: ChatMessage[], approved: ApprovedOutput[]): Map<number, string> {
  const gated = allSteps(messages).filter((step) => step.tool !== undefined && GATED_TOOLS.has(step.tool));
  const result = new Map<number, string>();
  for (const { command, output } of approved) {
    for (let i = gated.length - 1; i >= 0; i -= 1) {
      if (commandKey(gated[i].tool, gated[i].args) === command) {
        result.set(i, output);
        break;
      }
    }
  }
  return result;
}

/** The conversation in the chat-completions shape, tool calls rebuilt from the stored steps. */
export function buildChatHistory(messages: ChatMessage[], approved: ApprovedOutput[] = []): ChatTurn[] {
  const approvedOutputs = approvedByGatedOrdinal(messages, approved);
  const turns: ChatTurn[] = [];
  let callCounter = 0;
  let gatedOrdinal = 0;

  const addToolCalls = (steps: ReasoningStep[]) => {
    const calls: { id: string; name: string; args: string; output: string }[] = [];
    for (const step of steps) {
      if (!step.tool) continue;
      const gated = GATED_TOOLS.has(step.tool);
      const cached = cachedToolOutput(commandKey(step.tool, step.args));
      let output = step.output ?? (cached === null ? undefined : trimOutput(cached));
      if (gated) {
        output = approvedOutputs.get(gatedOrdinal) ?? output;
        gatedOrdinal += 1;
      }
      calls.push({
        id: `call_${callCounter++}`,
        name: step.tool,
        args: argumentsText(step.args),
        output: output ?? (gated ? GATED_MISSING : "completed"),
      });
    }
    if (calls.length === 0) return;
    turns.push({
      role: "assistant",
      content: "",
      tool_calls: calls.map((call) => ({ id: call.id, type: "function", function: { name: call.name, arguments: call.args } })),
    });
    for (const call of calls) turns.push({ role: "tool", content: call.output, tool_call_id: call.id });
  };

  for (const message of messages) {
    if (message.role === "user") {
      const attachments = message.attachments ?? [];
      if (message.text.trim() === "" && attachments.length === 0) continue;
      turns.push(attachments.length > 0 ? { role: "user", content: message.text, attachments } : { role: "user", content: message.text });
      continue;
    }
    if (message.segments && message.segments.length > 0) {
      for (const segment of message.segments) {
        if (segment.kind === "reasoning") addToolCalls(segment.steps);
        else if (segment.text.trim() !== "") turns.push({ role: "assistant", content: segment.text });
      }
    } else {
      addToolCalls(message.reasoning ?? []);
      if (message.text.trim() !== "") turns.push({ role: "assistant", content: message.text });
    }
  }
  return turns;
}

/** A history is sent from its first user turn on (after a stop it may begin with the assistant). */
export function fromFirstUserTurn(history: ChatTurn[]): ChatTurn[] {
  const first = history.findIndex((turn) => turn.role === "user");
  return first < 0 ? [] : history.slice(first);
}

function lastIndexWhere<T>(items: T[], test: (item: T) => boolean): number {
  for (let i = items.length - 1; i >= 0; i -= 1) if (test(items[i])) return i;
  return -1;
}

function withOutputOnStep(steps: ReasoningStep[], index: number, output: string): ReasoningStep[] {
  return steps.map((step, i) => (i === index ? { ...step, output } : step));
}

/** The newest step of the command key still without an output gets the approved output. */
export function attachApprovedOutput(messages: ChatMessage[], key: string, output: string): ChatMessage[] {
  const trimmed = trimOutput(output);
  const matches = (step: ReasoningStep) => step.output === undefined && commandKey(step.tool, step.args) === key.trim();
  for (let m = messages.length - 1; m >= 0; m -= 1) {
    const message = messages[m];
    if (message.role !== "zintra") continue;
    const replaced = attachToMessage(message, matches, trimmed);
    if (replaced) return messages.map((item, i) => (i === m ? replaced : item));
  }
  return messages;
}

function attachToMessage(message: ChatMessage, matches: (step: ReasoningStep) => boolean, output: string): ChatMessage | null {
  if (message.segments && message.segments.length > 0) {
    for (let s = message.segments.length - 1; s >= 0; s -= 1) {
      const segment = message.segments[s];
      if (segment.kind !== "reasoning") continue;
      const index = lastIndexWhere(segment.steps, matches);
      if (index < 0) continue;
      const segments = message.segments.map((item, i) =>
        i === s ? { ...segment, steps: withOutputOnStep(segment.steps, index, output) } : item,
      );
      return { ...message, segments };
    }
    return null;
  }
  const steps = message.reasoning ?? [];
  const index = lastIndexWhere(steps, matches);
  return index < 0 ? null : { ...message, reasoning: withOutputOnStep(steps, index, output) };
}
