import { describe, expect, it } from "vitest";
import { durationLabel, stepVerdict, summaryLine, toolDomain } from "../../src/assistant/views/stepSummary";

const steps = (...tools: string[]) => tools.map((tool) => ({ text: "x", tool }));

describe("the summary of a reply's work", () => {
  it.each([
    [
      steps("run_terminal", "run_terminal", "tasks_list", "run_terminal", "run_terminal", "tasks_get", "run_terminal"),
      "Ran 5 commands, checked 2 tasks",
    ],
    [steps("notes_list", "finance_read", "gcal_events", "web_search"), "Checked 1 note, checked finances, checked the calendar, +1 more"],
    [[{ text: "plain" }, ...steps("file_edit")], "Took 1 step, edited 1 file"],
    [[], ""],
  ])("%j reads %j", (list, line) => {
    expect(summaryLine(list)).toBe(line);
  });

  it.each([
    ["shell_propose", "terminal"],
    ["tasks_schedule", "calendar"],
    ["outlook_inbox", "mail"],
    ["attachment_list", "attachments"],
    ["mystery", "generic"],
  ])("%s belongs to %s", (tool, domain) => {
    expect(toolDomain(tool)).toBe(domain);
  });

  it.each([
    [999, null],
    [1_000, "1s"],
    [61_000, "1m 01s"],
    [120_000, "2m"],
    [undefined, null],
  ])("a duration of %s ms is labelled %s", (ms, label) => {
    expect(durationLabel(ms)).toBe(label);
  });

  it.each([
    [undefined, null],
    ["fine\n", { kind: "ok", label: "done" }],
    ["oops\n[exited with code 2]\n", { kind: "failed", label: "exit 2" }],
    ["slow\n[timed out after 30s and was stopped]", { kind: "failed", label: "timed out" }],
    ["The user declined to run this command.", { kind: "declined", label: "declined" }],
    ["The command could not be run: no folder", { kind: "failed", label: "didn't run" }],
    ["The file could not be read: gone", { kind: "failed", label: "didn't happen" }],
  ])("the output %j gives %j", (output, verdict) => {
    expect(stepVerdict(output)).toEqual(verdict);
  });
});
