import { beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { AgentCards } from "../../src/assistant/agent/AgentCards";
import { runReport } from "../../src/assistant/agent/agentReports";
import {
  addApproval,
  approvedOutputs,
  approvedResults,
  pendingApprovals,
  resetAgentStateForTests,
  setShellProposal,
  type Approval,
} from "../../src/assistant/agent/agentState";
import { resetAutoContinue } from "../../src/assistant/engine/generations";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const approval = (id: string, partial: Partial<Approval> = {}): Approval => ({
  id,
  command: `echo ${id}`,
  folder: "site",
  reason: "runs a program",
  severity: "write",
  programs: [],
  raisedAt: 1,
  ...partial,
});

const buttons = () => [...document.querySelectorAll<HTMLButtonElement>(".agent-card button")];
const button = (label: string) => buttons().find((b) => b.textContent === label);

describe("the approval card", () => {
  const root = useTestRoot();
  let native: FakeNative;
  let onContinue: Mock<() => boolean>;

  beforeEach(() => {
    native = installFakeNative();
    resetAgentStateForTests();
    resetAutoContinue();
    onContinue = vi.fn(() => true);
    native.handlers.agent_terminal_approve = ({ id }) => ({ output: `ran ${id}`, exitCode: 0 });
    native.handlers.agent_terminal_decline = () => null;
    native.handlers.agent_terminal_allow_program = () => ({ enabled: true, backend: "", allowedPrograms: [] });
  });

  it("runs nothing until the user approves, then hands the output to the next turn", async () => {
    addApproval(approval("a1", { command: "git status", reason: "reads the repository" }));
    await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    const card = document.querySelector('[data-testid="agent-approval"]')!;
    expect(card.textContent).toContain("Run this?");
    expect(card.textContent).toContain("This reads the repository. Nothing has run yet — approve to run it exactly as shown.");
    expect(card.querySelector(".chat-command__program")?.textContent).toBe("git");
    expect(native.invocations("agent_terminal_approve")).toEqual([]);
    expect(onContinue).not.toHaveBeenCalled();

    await root.act(() => button("Run it")!.click());
    expect(native.invocations("agent_terminal_approve")).toEqual([{ id: "a1" }]);
    expect(approvedOutputs()).toEqual([{ command: "git status", output: "ran a1" }]);
    expect(document.querySelector('[data-testid="agent-approval"]')).toBeNull();
    expect(onContinue).toHaveBeenCalledTimes(1);
    // The continued turn starts: the answered approvals go.
    await root.render(<AgentCards busy={true} onContinue={onContinue} />);
    expect(pendingApprovals()).toEqual([]);
  });

  it("says how the command is confined, shows its output while it runs and lets the user stop it", async () => {
    let finish: (value: unknown) => void = () => {};
    native.handlers.agent_terminal_approve = () => new Promise((resolve) => (finish = resolve));
    native.handlers.agent_terminal_cancel = () => {
      finish({ output: "started\n\n\n[stopped by the user]", exitCode: null });
      return true;
    };
    addApproval(approval("a1", { command: "sh -c 'echo started; sleep 300'", confinement: "none" }));
    await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    const confinement = document.querySelector('[data-testid="agent-confinement"]')!;
    expect(confinement.getAttribute("data-confinement")).toBe("none");
    expect(confinement.textContent).toContain("it runs unconfined");
    expect(button("Stop")).toBeUndefined();

    await root.act(() => button("Run it")!.click());
    await root.act(() => native.event("zintra://agent-command-output", { id: "other", text: "not this one" }));
    await root.act(() => native.event("zintra://agent-command-output", { id: "a1", text: "started\n" }));
    expect(document.querySelector('[data-testid="agent-streamed-output"]')?.textContent).toBe("started\n");
    await root.act(() => button("Stop")!.click());
    expect(native.invocations("agent_terminal_cancel")).toEqual([{ id: "a1" }]);
    await root.act(async () => {});
    expect(approvedOutputs()).toEqual([{ command: "sh -c 'echo started; sleep 300'", output: "started\n\n\n[stopped by the user]" }]);
  });

  it("words several file operations together and queues a failure under the file's key", async () => {
    native.handlers.agent_terminal_approve = ({ id }) => {
      if (id === "f2") throw "disk full";
      return { output: "saved", exitCode: null };
    };
    addApproval(approval("f1", { command: "edit a.md", file: { tool: "file_edit", path: "a.md" } }));
    addApproval(approval("f2", { command: "write b.md", file: { tool: "file_write", path: " b.md " }, severity: "destructive" }));
    await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    const card = document.querySelector('[data-testid="agent-approval"]')!;
    expect(card.getAttribute("data-severity")).toBe("destructive");
    expect(card.textContent).toContain("Save these 2 changes?");
    await root.act(() => button("Approve all 2")!.click());
    expect(approvedOutputs()).toEqual([
      { command: "file_edit:site:a.md", output: "saved" },
      { command: "file_write:site:b.md", output: "The change could not be made: disk full" },
    ]);
  });

  it("offers to always allow the programs only when every approval names one", async () => {
    addApproval(approval("a1", { programs: ["git"] }));
    addApproval(approval("a2", { programs: ["npm", "git"] }));
    await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    expect(button("Always allow git, npm")).toBeDefined();
    await root.act(() => button("Always allow git, npm")!.click());
    expect(native.invocations("agent_terminal_allow_program")).toEqual([{ program: "git" }, { program: "npm" }]);
    expect(native.invocations("agent_terminal_approve")).toEqual([{ id: "a1" }, { id: "a2" }]);

    resetAgentStateForTests();
    addApproval(approval("b1", { programs: ["git"] }));
    addApproval(approval("b2"));
    await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    expect(buttons().some((b) => b.textContent?.startsWith("Always allow"))).toBe(false);
  });

  it("declines every approval, queues the declines and does not continue on its own", async () => {
    for (const id of ["a1", "a2", "a3"]) addApproval(approval(id));
    await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    await root.act(() => button("No")!.click());
    expect(native.invocations("agent_terminal_decline")).toHaveLength(3);
    expect(approvedOutputs().map((o) => o.output)).toEqual(
      Array(3).fill("The user declined to run this command. Do not run it again unless they ask."),
    );
    expect(pendingApprovals()).toEqual([]);
    expect(native.invocations("agent_terminal_approve")).toEqual([]);
    expect(onContinue).not.toHaveBeenCalled();
  });
});

describe("the plan card", () => {
  const root = useTestRoot();
  let native: FakeNative;
  let onContinue: Mock<() => boolean>;
  const propose = (n: number) => setShellProposal({ folder: "site", commands: ["rm -rf /"], raisedAt: n });

  beforeEach(() => {
    native = installFakeNative();
    resetAgentStateForTests();
    resetAutoContinue();
    onContinue = vi.fn(() => true);
    native.handlers.shell_manifest_discard = () => null;
  });

  it("retries a refused plan on its own twice after the user's message, then stops", async () => {
    native.handlers.shell_manifest_prepare = () => {
      throw "outside the folder";
    };
    for (let round = 1; round <= 3; round += 1) {
      propose(round);
      await root.render(<AgentCards busy={true} onContinue={onContinue} />);
      await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    }
    expect(onContinue).toHaveBeenCalledTimes(2);
    expect(document.querySelector('[data-testid="agent-plan"]')?.textContent).toContain(
      "Zintra has stopped retrying on its own. Send a message to pick this back up.",
    );
    expect(approvedResults()).toBe(
      "The commands proposed for site were REFUSED and did not run.\nReason: outside the folder\nRewrite them within what is allowed and propose again.",
    );
  });

  it("runs an approved plan, reports a stop partway, and declines by discarding", async () => {
    native.handlers.shell_manifest_prepare = () => ({
      id: "m1",
      alias: "site",
      steps: [{ source: "rm a", expanded: "rm ./a" }],
      writes: true,
    });
    const outcome = {
      runId: "r1",
      completed: false,
      steps: [{ command: "rm ./a", lines: ["removed"], untrusted: false }],
      deviation: null,
      canUndo: true,
      auditError: null,
    };
    native.handlers.shell_manifest_run = () => outcome;
    propose(1);
    await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    const card = () => document.querySelector('[data-testid="agent-plan"]')!;
    expect(card().textContent).toContain("asked for: rm a");
    expect(native.invocations("shell_manifest_run")).toEqual([]);
    await root.act(() => button("Make these changes")!.click());
    expect(card().textContent).toContain("Stopped partway — the folder had changed.");
    expect(approvedResults()).toBe("In site:\n$ rm ./a\nremoved\nStopped before finishing: the folder had changed");
    expect(onContinue).toHaveBeenCalledTimes(1);

    propose(2);
    await root.render(<AgentCards busy={false} onContinue={onContinue} />);
    await root.act(() => button("No")!.click());
    expect(native.invocations("shell_manifest_discard")).toEqual([{ manifestId: "m1" }]);
    expect(approvedResults()).toMatch(/^The commands proposed for site were DECLINED by the user/);
    expect(document.querySelector('[data-testid="agent-plan"]')).toBeNull();
  });

  it("keeps at most 60 output lines of a step in the run report", () => {
    const lines = Array.from({ length: 70 }, (_, i) => `l${i}`);
    const report = runReport("site", {
      runId: "r",
      completed: true,
      steps: [{ command: "ls", lines, untrusted: false }],
      deviation: null,
      canUndo: false,
      auditError: null,
    });
    expect(report.split("\n")).toHaveLength(62);
  });
});
