import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { streamChat, toolNameOf, type StreamCallbacks } from "../../src/assistant/engine/streamChat";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

function recorder() {
  const calls: string[] = [];
  const callbacks: StreamCallbacks = {
    onDelta: (text) => calls.push(`delta:${text}`),
    onTool: ({ name }) => calls.push(`tool:${name}`),
    onStep: (step) => calls.push(`step:${step.text}:${step.tool ?? ""}:${step.streamId}`),
    onCommit: () => calls.push("commit"),
    onIds: (tasks) => calls.push(`ids:${tasks.length}`),
    onNoteIds: (notes) => calls.push(`notes:${notes.length}`),
    onDone: () => calls.push("done"),
    onError: (kind, message) => calls.push(`error:${kind}:${message}`),
  };
  return { calls, callbacks };
}

const request = { dynamicContext: "", history: [] };

describe("the chat stream", () => {
  let native: FakeNative;
  let answer: (id: string) => void;

  beforeEach(() => {
    native = installFakeNative();
    native.handlers.chat_stream = () => new Promise<string>((resolve) => (answer = resolve));
  });
  afterEach(() => vi.restoreAllMocks());

  it("replays events that came before the stream id, in order, and ignores other streams", async () => {
    const { calls, callbacks } = recorder();
    const handle = streamChat(request, callbacks);
    await settle(10);
    native.event("zintra://chat-stream", { id: "s1", kind: "delta", text: "Hel" });
    native.event("zintra://chat-stream", { id: "other", kind: "delta", text: "nope" });
    native.event("zintra://chat-stream", { id: "s1", kind: "delta", text: "lo" });
    expect(calls).toEqual([]);
    answer("s1");
    expect(await handle.streamId).toBe("s1");
    native.event("zintra://chat-stream", { id: "s1", kind: "step", text: "Looking", tool: "tasks_list" });
    native.event("zintra://chat-stream", { id: "s1", kind: "tool_call", tool_calls: [{ function: { name: "tasks.create" } }] });
    native.event("zintra://chat-stream", { id: "s1", kind: "done" });
    native.event("zintra://chat-stream", { id: "s1", kind: "delta", text: "late" });
    expect(calls).toEqual(["delta:Hel", "delta:lo", "step:Looking:tasks_list:s1", "tool:tasks.create", "done"]);
  });

  it("posts its request before it returns, listening already, so that no render in between holds it back", async () => {
    const { calls, callbacks } = recorder();
    const handle = streamChat(request, callbacks);
    expect(native.invocations("chat_stream")).toEqual([request]);
    native.event("zintra://chat-stream", { id: "s1", kind: "delta", text: "early" });
    await settle(10);
    answer("s1");
    await handle.streamId;
    expect(calls).toEqual(["delta:early"]);
  });

  it("ignores everything after cancel, also the queued events", async () => {
    const { calls, callbacks } = recorder();
    const handle = streamChat(request, callbacks);
    await settle(10);
    native.event("zintra://chat-stream", { id: "s1", kind: "delta", text: "x" });
    handle.cancel();
    answer("s1");
    await handle.streamId;
    native.event("zintra://chat-stream", { id: "s1", kind: "delta", text: "y" });
    expect(calls).toEqual([]);
  });

  it("ends on an error and announces a lost session", async () => {
    const { calls, callbacks } = recorder();
    const authChanged = vi.fn();
    window.addEventListener("zintra:backend-auth-changed", authChanged);
    const handle = streamChat(request, callbacks);
    await settle(10);
    answer("s2");
    await handle.streamId;
    native.event("zintra://chat-stream", { id: "s2", kind: "error", errorKind: "network", message: "status 401 Unauthorized" });
    native.event("zintra://chat-stream", { id: "s2", kind: "delta", text: "after" });
    expect(calls).toEqual(["error:network:status 401 Unauthorized"]);
    expect(authChanged).toHaveBeenCalledTimes(1);
    window.removeEventListener("zintra:backend-auth-changed", authChanged);
  });

  it("reports a failed start as an error of kind other", async () => {
    native.handlers.chat_stream = () => Promise.reject("no provider");
    const { calls, callbacks } = recorder();
    await streamChat(request, callbacks).streamId;
    expect(calls).toEqual(["error:other:no provider"]);
  });
});

describe("tool names in their many shapes", () => {
  it.each([
    [{ name: "a" }, "a"],
    [{ tool_name: "b" }, "b"],
    [{ function: { name: "c" } }, "c"],
    [{ tool: { function: { name: "d" } } }, "d"],
    [{ tool_use: { name: "e" } }, "e"],
    [{ toolCalls: [{}, { name: "f" }] }, "f"],
    [{ delta: { tool_calls: [{ function: { name: "g" } }] } }, "g"],
    [{ data: { tool_calls: [{ function: { name: "h" } }] } }, "h"],
    [{ name: "", toolName: "i" }, "i"],
    [{}, ""],
  ])("%j names %s", (event, name) => {
    expect(toolNameOf(event)).toBe(name);
  });
});
