import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  agentBlocks,
  buildRequestContext,
  fileAccessBlock,
  keepWorkspaceLive,
  requestContextNow,
  focusContext,
  workspaceFingerprint,
  type Workspace,
} from "../../src/assistant/engine/requestContext";
import { addApproval, resetAgentStateForTests, setApprovedResults, setShellProposal } from "../../src/assistant/agent/agentState";
import { makeTask, type Task } from "../../src/tasks/taskRecord";
import { makeHabit, type Habit } from "../../src/habits/habitRecord";
import { emptyFinance, type FinanceDoc } from "../../src/finance/financeDoc";
import { newNote } from "../../src/notes/noteRecord";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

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

describe("the reads of a turn", () => {
  const LISTS = ["tasks_list", "notes_list", "habits_list", "finance_load"] as const;
  let native: FakeNative;
  let habits: Habit[];

  beforeEach(() => {
    native = installFakeNative();
    habits = [makeHabit({ id: "h1" })];
    native.handlers.tasks_list = () => [makeTask({ id: "t1", title: "One" })];
    native.handlers.notes_list = () => [newNote({ id: "n1" }), newNote({ id: "n2" })];
    native.handlers.note_folders_list = () => [];
    native.handlers.habits_list = () => habits;
    native.handlers.finance_load = () => ({ ...emptyFinance(), goals: [{ id: "g1", name: "Trip", target: 100, saved: 0 }] });
  });

  const listed = () => LISTS.map((cmd) => native.invocations(cmd).length);
  const counts = (context: { dynamicContext: string }) => context.dynamicContext.split("\n").filter((line) => line.startsWith("- "));
  const EXPECTED = ["- Tasks: 1 saved (1 open, 0 done).", "- Notes: 2 saved.", "- Habits: 1 active.", "- Finance: 0 subscription(s)/recurring entries, 0 one-off item(s), 1 goal(s)."];

  it("list each collection when no view keeps its store live", async () => {
    expect(requestContextNow()).toBeNull();
    expect(counts(await buildRequestContext())).toEqual(EXPECTED);
    expect(listed()).toEqual([1, 1, 1, 1]);
  });

  it("read the stores the page keeps live, which follow the changes announced, and list nothing", async () => {
    const stop = keepWorkspaceLive();
    try {
      await settle(30);
      expect(listed()).toEqual([1, 1, 1, 1]);
      expect(counts(await buildRequestContext())).toEqual(EXPECTED);
      const now = new Date();
      expect(requestContextNow(now)).toEqual(await buildRequestContext(now));
      expect(listed()).toEqual([1, 1, 1, 1]);
      habits = [...habits, makeHabit({ id: "h2" })];
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      native.event("zintra://workspace-changed", { collection: "habits" });
      vi.runAllTimers();
      vi.useRealTimers();
      await settle(30);
      expect(counts(await buildRequestContext())[2]).toBe("- Habits: 2 active.");
      expect(listed()).toEqual([1, 1, 2, 1]);
    } finally {
      stop();
    }
    await buildRequestContext();
    expect(listed()).toEqual([2, 2, 3, 2]);
  });
});
