import { describe, expect, it } from "vitest";
import { focusContext, workspaceFingerprint, type Workspace } from "../../src/assistant/engine/requestContext";
import type { Task } from "../../src/tasks/taskRecord";
import type { Habit } from "../../src/habits/habitRecord";
import type { FinanceDoc } from "../../src/finance/financeDoc";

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

  it("says where the user is and what is overdue", () => {
    const now = Date.parse("2026-05-10T12:00:00");
    expect(focusContext("checkins", [task("todo", "2026-05-09T09:00:00"), task("done", "2026-05-01T09:00:00")], now)).toBe(
      "The user is currently in the Check-ins section.\n1 task(s) are overdue (scheduled in the past, not done).",
    );
    expect(focusContext("hub", [], now)).toBe("");
  });
});
