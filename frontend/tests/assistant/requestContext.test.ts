import { describe, expect, it } from "vitest";
import {
  agentBlocks,
  fileAccessBlock,
  focusContext,
  workspaceFingerprint,
  type Workspace,
} from "../../src/assistant/engine/requestContext";
import { addApproval, resetAgentStateForTests, setApprovedResults, setShellProposal } from "../../src/assistant/agent/agentState";
import { makeTask, type Task } from "../../src/tasks/taskRecord";
import { makeHabit, type Habit } from "../../src/habits/habitRecord";
import { emptyFinance, type FinanceDoc } from "../../src/finance/financeDoc";

const task = (status: string, scheduledStart?: string) => ({ id: status, title: "t", status, scheduledStart }) as unknown as Task;
const habit = (archivedAt?: number) => ({ id: "h", archivedAt }) as unknown as Habit;
const finance = (cadences: string[], goals: number) =>
  ({ entries: cadences.map((cadence) => ({ cadence })), goals: Array(goals).fill({}) }) as unknown as FinanceDoc;

describe("the workspace counts sent with a turn", () => {
  it.each<[Partial<Workspace>, string[]]>([
    [{}, ["- Tasks: none yet.", "- Notes: none yet.", "- Habits: none yet."]],
    [
      {
        tasks: [task("todo"), task("done"), task("in_progress")],
        habits: [habit(), habit(5)],
        finance: finance(["monthly", "once", "yearly"], 1),
      },
      [
        "- Tasks: 3 saved (2 open, 1 done).",
        "- Notes: none yet.",
        "- Habits: 1 active.",
        "- Finance: 2 subscription(s)/recurring entries, 1 one-off item(s), 1 goal(s).",
      ],
    ],
    [{ finance: finance([], 0) }, ["- Tasks: none yet.", "- Notes: none yet.", "- Habits: none yet.", "- Finance: nothing set up yet."]],
  ])("%j", (partial, lines) => {
    const text = workspaceFingerprint({ tasks: [], notes: [], habits: [], finance: null, ...partial });
    expect(text.split("\n").slice(1)).toEqual(lines);
  });

  const workspace = (partial: Partial<Workspace>): Workspace => ({ tasks: [], notes: [], habits: [], finance: null, ...partial });
  const now = Date.parse("2026-05-10T12:00:00");

  it("says where the user is, what today holds and what is overdue", () => {
    const tasks = [task("todo", "2026-05-09T09:00:00"), task("done", "2026-05-01T09:00:00")];
    expect(focusContext("checkins", workspace({ tasks }), now)).toBe(
      "The user is currently in the Check-ins section.\nToday (2026-05-10): nothing scheduled.\n1 task(s) are overdue (scheduled in the past, not done).",
    );
    expect(focusContext("hub", workspace({}), now)).toBe("Today (2026-05-10): nothing scheduled.");
  });

  it("lists six of today's tasks by time, untimed last, and counts the rest", () => {
    const tasks = [
      makeTask({ title: "Untimed", scheduledStart: "2026-05-10" }),
      ...Array.from({ length: 6 }, (_, i) => makeTask({ title: `T${i}`, scheduledStart: `2026-05-10T1${5 - i}:00` })),
      makeTask({
        title: "Daily",
        scheduledStart: "2026-05-01T07:30",
        recurrence: { frequency: "daily", interval: 1, targetCount: 1, completions: [], until: null, excludedDates: [] },
      }),
    ];
    expect(focusContext("hub", workspace({ tasks }), now).split("\n")[0]).toBe(
      "Today (2026-05-10), 8 scheduled: 07:30 Daily; 10:00 T5; 11:00 T4; 12:00 T3; 13:00 T2; 14:00 T1, +2 more.",
    );
  });

  it("tells how today's habits and this month's money stand", () => {
    const day = (date: string) => ({ date, value: 1, status: "done" as const });
    const kept = makeHabit({ id: "a", createdAt: 1, entries: { "2026-05-09": day("2026-05-09"), "2026-05-10": day("2026-05-10") } });
    const open = makeHabit({ id: "b" });
    const finance: FinanceDoc = {
      ...emptyFinance(now),
      entries: [
        { ...emptyEntry(), id: "i", kind: "income", amount: 3000.4, cadence: "monthly", nextCharge: "2026-05-01" },
        { ...emptyEntry(), id: "e", kind: "expense", amount: 1000, cadence: "monthly", nextCharge: "2026-05-01" },
      ],
    } as FinanceDoc;
    const lines = focusContext("hub", workspace({ habits: [kept, open], finance }), now).split("\n");
    expect(lines[1]).toMatch(/^Habits today: 1 of 2 kept; best current rhythm \d+ day\(s\)\.$/);
    expect(lines[2]).toMatch(/^This month: income 3000, committed 1000, ~\d+ left to spend over 22 day\(s\)\.$/);
    expect(focusContext("hub", workspace({ finance: emptyFinance(now) }), now)).toBe("Today (2026-05-10): nothing scheduled.");
  });
});

function emptyEntry() {
  return { merchant: "x", category: "Other", paused: false } as Record<string, unknown>;
}

describe("what the assistant may touch and what waits for the user", () => {
  it("sends the Chat-mode block unless Computer mode has the terminal on", () => {
    const chat = fileAccessBlock({ mode: "chat", armed: false }, true, ["docs"]);
    expect(chat).toMatch(/^This conversation is in Chat mode/);
    expect(fileAccessBlock({ mode: "computer", armed: false }, false, ["docs"])).toBe(chat);
    expect(fileAccessBlock({ mode: "computer", armed: false }, true, [])).toMatch(/^File access: the user has granted you no folders/);
  });

  it("names the folders and the approval rule of the Commands choice", () => {
    const askFirst = fileAccessBlock({ mode: "computer", armed: false }, true, ["docs", "site"]);
    expect(askFirst).toContain("named exactly as written — docs, site. Nothing outside them is reachable. ");
    expect(askFirst).toContain("anything the folder needs. Every command waits for the user");
    expect(fileAccessBlock({ mode: "computer", armed: true }, true, ["docs"])).toContain(
      "anything the folder needs. Read-only commands run",
    );
  });

  it("adds the approved results and the waiting requests", () => {
    resetAgentStateForTests();
    expect(agentBlocks().filter(Boolean)).toEqual([]);
    setApprovedResults("In docs:\n$ ls");
    setShellProposal({ folder: "docs", commands: ["ls"], raisedAt: 1 });
    addApproval({ id: "a1", command: "rm x", folder: "docs", reason: "deletes", severity: "destructive", programs: [], raisedAt: 1 });
    const [results, file, command] = agentBlocks();
    expect(results).toMatch(/^Result of the file commands the user just approved\..*\nIn docs:\n\$ ls$/s);
    expect(file).toMatch(/^A file request you already sent/);
    expect(command).toMatch(/^A command you asked to run/);
    resetAgentStateForTests();
  });
});
