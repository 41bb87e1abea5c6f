import { beforeEach, describe, expect, it } from "vitest";
import { pendingApprovals, resetAgentStateForTests, shellProposal } from "../../src/assistant/agent/agentState";
import { dispatchToolStep } from "../../src/assistant/agent/toolDispatch";
import { attachApprovedOutput } from "../../src/assistant/engine/history";
import { reviseProfile } from "../../src/assistant/engine/profile";
import { cachedToolOutput, clearToolOutputCacheForTests } from "../../src/assistant/engine/toolOutput";
import type { ChatMessage } from "../../src/assistant/engine/turnTypes";
import { installFakeNative, type FakeNative } from "../support/fakeNative";

const step = (tool: string, args: unknown) => ({ tool, args: typeof args === "string" ? args : JSON.stringify(args), streamId: "s1" });

describe("the window's side of the computer tools", () => {
  let native: FakeNative;
  beforeEach(() => {
    native = installFakeNative();
    resetAgentStateForTests();
    clearToolOutputCacheForTests();
  });

  it.each([
    ["an output", () => ({ kind: "ran", output: "a.txt\n", refused: false }), "a.txt\n"],
    [
      "a refusal with its reason",
      () => ({ kind: "ran", output: "outside the folder", refused: true }),
      "The command could not be run: outside the folder",
    ],
    [
      "a refusal without reason",
      () => ({ kind: "ran", output: "  ", refused: true }),
      "The command could not be run: nothing ran, and no reason came back.",
    ],
    [
      "a failed call",
      () => {
        throw new Error("boom");
      },
      "The command could not be run: the desktop could not carry it out.",
    ],
  ])("remembers %s of a command under the command", async (_name, answer, cached) => {
    native.handlers.agent_terminal_execute = answer;
    await dispatchToolStep(step("run_terminal", { folder: " docs ", command: " ls " }), true);
    expect(native.invocations("agent_terminal_execute")).toEqual([{ streamId: "s1", folder: "docs", command: "ls", armed: true }]);
    expect(cachedToolOutput("ls")).toBe(cached);
    expect(pendingApprovals()).toEqual([]);
  });

  it("holds a call the native side wants approved, and caches nothing for it", async () => {
    native.handlers.agent_files_edit = () => ({
      kind: "approval",
      id: "ap1",
      command: "edit notes.md",
      folder: "docs",
      reason: "changes a file",
      severity: "write",
    });
    await dispatchToolStep(step("file_edit", { folder: "docs", path: "notes.md", old_text: "a", newText: "b", replaceAll: "yes" }), false);
    expect(native.invocations("agent_files_edit")).toEqual([
      { streamId: "s1", folder: "docs", path: "notes.md", oldText: "a", newText: "b", armed: false },
    ]);
    expect(pendingApprovals()).toMatchObject([
      { id: "ap1", severity: "write", programs: [], file: { tool: "file_edit", path: "notes.md" } },
    ]);
    expect(cachedToolOutput("file_edit:docs:notes.md")).toBeNull();
  });

  it("passes a slice only when its bounds are whole numbers, and prefixes a refused read", async () => {
    native.handlers.agent_files_read = () => ({ kind: "ran", output: "", refused: true });
    await dispatchToolStep(step("file_read", { folder: "docs", path: "a.md", offset: -1, limit: 20 }), false);
    expect(native.invocations("agent_files_read")).toEqual([{ streamId: "s1", folder: "docs", path: "a.md", limit: 20, armed: false }]);
    expect(cachedToolOutput("file_read:docs:a.md")).toBe("The file could not be read: nothing happened, and no reason came back.");
  });

  it.each([
    ["unreadable arguments", step("run_terminal", "{not json")],
    ["a blank command", step("run_terminal", { folder: "docs", command: " " })],
    ["an edit without the text to replace", step("file_edit", { folder: "docs", path: "a", newText: "b" })],
    ["a write without content", step("file_write", { folder: "docs", path: "a" })],
    ["a proposal without commands", step("shell_propose", { folder: "docs", commands: [" ", 3] })],
  ])("does nothing for %s", async (_name, call) => {
    await dispatchToolStep(call, false);
    expect(native.posted).toEqual([]);
    expect(shellProposal()).toBeNull();
  });

  it("hands a proposal's non-blank commands to the plan card", async () => {
    await dispatchToolStep(step("shell_propose", { folder: "site", commands: [" npm test ", "", "git status"] }), false);
    expect(shellProposal()).toMatchObject({ folder: "site", commands: ["npm test", "git status"] });
  });
});

describe("an approved output reaching its step", () => {
  const run = (command: string, output?: string) => ({
    text: "Running",
    tool: "run_terminal",
    args: JSON.stringify({ folder: "d", command }),
    ...(output === undefined ? {} : { output }),
  });
  const messages: ChatMessage[] = [
    { id: "o1", role: "zintra", text: "", segments: [{ kind: "reasoning", steps: [run("ls"), run("pwd")] }] },
    { id: "u2", role: "user", text: "again" },
    { id: "o2", role: "zintra", text: "", reasoning: [run("ls", "old"), run("ls")] },
  ];

  it("goes to the newest step of its command still without output", () => {
    const updated = attachApprovedOutput(messages, "ls", "a b");
    expect(updated[2].reasoning!.map((s) => s.output)).toEqual(["old", "a b"]);
    expect(updated[0]).toBe(messages[0]);
    const again = attachApprovedOutput(updated, "ls", "c");
    expect((again[0].segments![0] as { steps: { output?: string }[] }).steps.map((s) => s.output)).toEqual(["c", undefined]);
    expect(attachApprovedOutput(messages, "rm", "x")).toBe(messages);
  });
});

describe("the profile revision after a reply", () => {
  it("sends the last eight turns that say something", async () => {
    const native = installFakeNative();
    native.handlers.user_profile_revise = () => null;
    const turns = [
      ...Array.from({ length: 9 }, (_, i) => ({ role: "user", content: `t${i}` })),
      { role: "assistant", content: "  " },
      { role: "assistant", content: "reply" },
    ];
    await reviseProfile(turns);
    expect(native.invocations("user_profile_revise")[0].recentTurns).toEqual([
      ...turns.slice(2, 9),
      { role: "assistant", content: "reply" },
    ]);
  });
});
