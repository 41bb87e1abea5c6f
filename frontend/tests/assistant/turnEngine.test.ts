import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { visibleReplyText, splitReply, stripCards } from "../../src/assistant/cards/cardTags";
import { clearRuntime, patchRuntime, runtimeStore, showStreamingReply } from "../../src/assistant/engine/chatRuntime";
import { isCurrentGeneration, nextGeneration } from "../../src/assistant/engine/generations";
import { buildChatHistory, fromFirstUserTurn } from "../../src/assistant/engine/history";
import { createSegmentBuilder } from "../../src/assistant/engine/segmentBuilder";
import { clearToolOutputCacheForTests, rememberToolOutput, trimOutput } from "../../src/assistant/engine/toolOutput";
import { consumeTurn, type TurnFailure } from "../../src/assistant/engine/turnStream";
import { createTypewriter } from "../../src/assistant/engine/typewriter";
import type { ChatMessage } from "../../src/assistant/engine/turnTypes";
import { installFakeNative } from "../support/fakeNative";

describe("segments", () => {
  it("splits steps and text, timing the reasoning", () => {
    let clock = 1000;
    const builder = createSegmentBuilder(() => clock);
    builder.pushStep("  Checking tasks ", "tasks_list", "{}");
    clock = 1800;
    builder.pushStep("   ");
    expect(builder.pushDelta("  ")).toBe(false);
    clock = 2500;
    expect(builder.pushDelta("Done.")).toBe(true);
    builder.pushStep("Again", "notes_list");
    builder.finish();
    expect(builder.segments()).toEqual([
      { kind: "reasoning", steps: [{ text: "Checking tasks", tool: "tasks_list", args: "{}", at: 1000 }], durationMs: 1500 },
      { kind: "text", text: "  Done." },
      { kind: "reasoning", steps: [{ text: "Again", tool: "notes_list", at: 2500 }], durationMs: 0 },
    ]);
  });
});

describe("the typewriter", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows two code points per 6 ms tick and finishes once", () => {
    const shown: string[] = [];
    const finished = vi.fn();
    const typer = createTypewriter((text) => shown.push(text), finished);
    typer.push("a😀bcd");
    vi.advanceTimersByTime(6);
    expect(shown).toEqual(["a😀"]);
    typer.finish();
    vi.advanceTimersByTime(30);
    expect(shown).toEqual(["a😀", "a😀bc", "a😀bcd"]);
    expect(finished).toHaveBeenCalledTimes(1);
    typer.cancel();
    expect(finished).toHaveBeenCalledTimes(1);
  });

  it("cancel drops the rest and still finishes a requested finish", () => {
    const finished = vi.fn();
    const typer = createTypewriter(() => {}, finished);
    typer.push("long text");
    typer.cancel();
    expect(finished).not.toHaveBeenCalled();
    typer.push("x");
    typer.finish();
    typer.cancel();
    expect(finished).toHaveBeenCalledTimes(1);
  });
});

describe("the reply's typed-out text in the run-time state", () => {
  afterEach(() => {
    clearRuntime("c1");
    vi.unstubAllGlobals();
  });

  it("changes once a frame, ahead of any later change of state, and not after the turn is cleared", () => {
    installFakeNative();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    const seen: string[] = [];
    const stop = runtimeStore.subscribe(() => {
      const runtime = runtimeStore.get().c1;
      seen.push(runtime ? `${runtime.streamingReply}${runtime.typing ? "…" : ""}` : "cleared");
    });
    showStreamingReply("c1", "a");
    showStreamingReply("c1", "ab");
    expect(seen).toEqual([]);
    frames.shift()!(0);
    expect(seen).toEqual(["ab"]);
    showStreamingReply("c1", "abc");
    patchRuntime("c1", { typing: true });
    expect(seen).toEqual(["ab", "abc", "abc…"]);
    showStreamingReply("c1", "abcd");
    clearRuntime("c1");
    for (const frame of frames.splice(0)) frame(0);
    expect(seen).toEqual(["ab", "abc", "abc…", "cleared"]);
    stop();
  });
});

describe("a streamed turn", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function turn(current = () => true) {
    const replies: string[] = [];
    const refreshed = vi.fn();
    const consumer = consumeTurn({
      isCurrent: current,
      onReply: (text) => replies.push(text),
      onProgress: () => {},
      isTaskChanging: (tool) => tool === "tasks_create",
      onTasksChanged: refreshed,
      now: () => 5,
    });
    return { ...consumer, replies, refreshed };
  }

  it("collects deltas, tools and steps and types out only the prose", async () => {
    const t = turn();
    t.callbacks.onStep({ text: "Creating the task", tool: "tasks_create", args: '{"title":"Milk"}', streamId: "s" });
    t.callbacks.onDelta("Added it. <ta");
    t.callbacks.onDelta('sk id="t1"/> Anything else?');
    t.callbacks.onTool({ name: "tasks_create", raw: { id: "s", kind: "tool" } });
    t.callbacks.onDone();
    await vi.runAllTimersAsync();
    const result = await t.result;
    expect(result.tools).toEqual(["tasks_create"]);
    expect(result.text).toBe('Added it. <task id="t1"/> Anything else?');
    expect(result.segments.map((s) => s.kind)).toEqual(["reasoning", "text"]);
    expect(t.refreshed).toHaveBeenCalledTimes(1);
    expect(t.replies.at(-1)).toBe("Added it.  Anything else?");
    expect(t.replies.some((shown) => shown.includes("<"))).toBe(false);
  });

  it("fails a runaway reply as too long, also when the last delta would have ended it", async () => {
    const t = turn();
    t.callbacks.onDelta("x".repeat(40_000));
    t.callbacks.onDelta("y");
    t.callbacks.onDone();
    await expect(t.result).rejects.toEqual({
      kind: "too_long",
      message: "The response ran too long and was stopped.",
    } satisfies TurnFailure);
  });

  it("passes a stream error on", async () => {
    const t = turn();
    t.callbacks.onError("rate_limit", "slow down");
    await expect(t.result).rejects.toEqual({ kind: "rate_limit", message: "slow down" });
  });

  it("settles quietly and empty once the generation moved on", async () => {
    const generation = nextGeneration("c-1");
    const t = turn(() => isCurrentGeneration("c-1", generation));
    t.callbacks.onDelta("Hello");
    nextGeneration("c-1");
    t.callbacks.onDelta(" world");
    t.callbacks.onDone();
    await vi.runAllTimersAsync();
    expect((await t.result).text).toBe("");
  });

  it("stop resolves with nothing", async () => {
    const t = turn();
    t.callbacks.onDelta("partial");
    t.cancel();
    expect(await t.result).toEqual({ text: "", tools: [], steps: [], segments: [] });
  });
});

describe("the history sent with a turn", () => {
  afterEach(() => clearToolOutputCacheForTests());

  const user = (text: string): ChatMessage => ({ id: `u-${text}`, role: "user", text });
  const run = (command: string, output?: string) => ({
    text: "Running",
    tool: "run_terminal",
    args: JSON.stringify({ folder: "app", command }),
    output,
  });

  it("rebuilds tool calls, with approved outputs on the last call of their command", () => {
    rememberToolOutput("ls", "cached listing");
    const messages: ChatMessage[] = [
      { id: "o-0", role: "zintra", text: "Left over from a stop" },
      user("list files"),
      {
        id: "o-1",
        role: "zintra",
        text: "",
        segments: [
          { kind: "reasoning", steps: [run("ls"), run("make"), { text: "Look", tool: "tasks_list", args: "not json" }, run("make")] },
          { kind: "text", text: "Waiting for you." },
        ],
      },
    ];
    const history = fromFirstUserTurn(
      buildChatHistory(messages, [
        { command: "make", output: "built" },
        { command: "rm", output: "x" },
      ]),
    );
    expect(history).toEqual([
      { role: "user", content: "list files" },
      {
        role: "assistant",
        content: "",
        tool_calls: [
          { id: "call_0", type: "function", function: { name: "run_terminal", arguments: run("ls").args } },
          { id: "call_1", type: "function", function: { name: "run_terminal", arguments: run("make").args } },
          { id: "call_2", type: "function", function: { name: "tasks_list", arguments: "{}" } },
          { id: "call_3", type: "function", function: { name: "run_terminal", arguments: run("make").args } },
        ],
      },
      { role: "tool", content: "cached listing", tool_call_id: "call_0" },
      { role: "tool", content: expect.stringMatching(/^No result was recorded/), tool_call_id: "call_1" },
      { role: "tool", content: "completed", tool_call_id: "call_2" },
      { role: "tool", content: "built", tool_call_id: "call_3" },
      { role: "assistant", content: "Waiting for you." },
    ]);
  });

  it("an assistant-only history sends nothing", () => {
    expect(fromFirstUserTurn(buildChatHistory([{ id: "o-1", role: "zintra", text: "hi" }]))).toEqual([]);
  });

  it.each([
    [4000, 4000, false],
    [4001, 4000, true],
  ])("an output of %i characters is %i long after trimming", (length, trimmedLength, marked) => {
    const trimmed = trimOutput("a".repeat(length - 1) + "z");
    expect(trimmed.length).toBe(trimmedLength);
    expect(trimmed.includes("[… output trimmed …]")).toBe(marked);
    expect(trimmed.endsWith("z")).toBe(true);
  });
});

describe("reply cards in the text", () => {
  it("splits prose, cards and a card still arriving", () => {
    expect(splitReply('Hi <TASK id="t1" Title=\'x\' />\nnext <recap title="Day">- a\n- b</recap> then <tip>unclosed')).toEqual([
      { kind: "markdown", text: "Hi " },
      { kind: "card", card: { tag: "task", attributes: { id: "t1", title: "x" }, inner: "" } },
      { kind: "markdown", text: "next " },
      { kind: "card", card: { tag: "recap", attributes: { title: "Day" }, inner: "- a\n- b" } },
      { kind: "markdown", text: " then " },
      { kind: "card-pending" },
    ]);
  });

  it.each([
    ["Done <recap>- a", "Done "],
    ["Done <", "Done"],
    ["Done <ta", "Done"],
    ['Done <task id="t', "Done"],
    ["1 < 2", "1 < 2"],
    ["a <b>bold</b>", "a <b>bold</b>"],
    ['x <task id="1"/> y', "x  y"],
  ])("%j types out as %j", (text, visible) => {
    expect(visibleReplyText(text)).toBe(visible);
  });

  it("strips cards and stray tags", () => {
    expect(stripCards('a<task id="1"/>b<tip>c</tip>d</recap>e')).toBe("a b d e");
  });
});
