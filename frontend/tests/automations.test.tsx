import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { editorResult, formFrom, localInstant, periodCount, type AutomationForm } from "../src/automations/automationForm";
import { durationText, everyText, readAutomation, readAutomationRun, readTrigger, triggerText } from "../src/automations/automationRecords";
import { waitForRun } from "../src/automations/automationStore";
import { AutomationEditor } from "../src/automations/views/AutomationEditor";
import { Automations } from "../src/automations/views/AutomationsPage";
import { runAge } from "../src/automations/views/AutomationsWidget";
import { ContextMenuProvider } from "../src/widgets/ContextMenu";
import { installFakeNative, settle, type FakeNative } from "./support/fakeNative";
import { useTestRoot } from "./support/render";

describe("automation records", () => {
  it("reads malformed members as their defaults", () => {
    const automation = readAutomation({
      id: "a1",
      title: 4,
      baseContext: { summary: "  the week  " },
      delivery: { mode: "loud" },
      enabled: "no",
      status: "",
      lastRun: { at: "12", outcome: 3, summary: "  ", notificationId: "" },
      runCount: -2.6,
      createdAt: "soon",
      updatedAt: 7,
    });
    expect(automation).toEqual({
      id: "a1",
      title: "",
      instruction: "",
      baseContext: "the week",
      trigger: { kind: "manual" },
      delivery: { mode: "notify" },
      enabled: true,
      status: "active",
      lastRun: { at: 12, outcome: "" },
      runCount: 0,
      createdAt: 0,
      updatedAt: 7,
    });
    expect(readAutomation({ enabled: false, status: "paused", runCount: 2.5 })).toMatchObject({
      enabled: false,
      status: "paused",
      runCount: 3,
    });
  });

  it.each([
    [{ kind: "event", event: "task.deleted" }, { kind: "manual" }],
    [{ kind: "sometimes" }, { kind: "manual" }],
    [
      { kind: "recurring", anchorAt: "5", intervalSeconds: "x" },
      { kind: "recurring", anchorAt: 5, intervalSeconds: 1 },
    ],
    [
      { kind: "event", event: "task.created", filter: { titleContains: "  ", categoryId: " c1 " } },
      { kind: "event", event: "task.created", filter: { categoryId: "c1" } },
    ],
    [
      { kind: "event", event: "note.updated", filter: { titleContains: " " } },
      { kind: "event", event: "note.updated" },
    ],
    [
      { kind: "email", anchorAt: 1, intervalSeconds: 3600.4, filter: { subjectContains: "invoice" } },
      { kind: "email", anchorAt: 1, intervalSeconds: 3600, filter: { subjectContains: "invoice" } },
    ],
  ])("the trigger %j reads as %j", (stored, read) => {
    expect(readTrigger(stored)).toEqual(read);
  });

  it("says an unknown event runs on demand, and names periods by the largest unit that divides them", () => {
    expect(triggerText(readTrigger({ kind: "event", event: "task.deleted" }))).toBe("Runs on demand");
    expect([7_200, 90_000, 5_000, 1_209_600, 86_400].map(everyText)).toEqual([
      "every 2 hours",
      "every 25 hours",
      "every day",
      "every 2 weeks",
      "every day",
    ]);
    expect(triggerText({ kind: "email", anchorAt: 0, intervalSeconds: 3_600, filter: { fromContains: "bank" } })).toBe(
      "New mail from “bank” — checked every hour",
    );
    expect(triggerText({ kind: "event", event: "task.completed", filter: { titleContains: "invoice", categoryId: "c" } })).toBe(
      "When a task is completed matching “invoice”",
    );
  });

  it.each([
    [999, "<1s"],
    [1_000, "1s"],
    [59_600, "1m 0s"],
    [125_000, "2m 5s"],
  ])("a run of %i ms lasted %s", (ms, shown) => {
    expect(durationText(ms)).toBe(shown);
  });

  it("keeps a run's report segments with text, dropping empty ones", () => {
    const run = readAutomationRun({
      id: "r",
      outcome: "weird",
      trigger: "cron",
      durationMs: -5,
      notificationId: "  ",
      segments: [
        { kind: "text", text: "  Done.  " },
        { kind: "text", text: " " },
        { kind: "reasoning", steps: [{ text: " look ", tool: " " }, { text: "" }, { text: "fetch", tool: "web" }] },
        { kind: "reasoning", steps: [{ text: "  " }] },
        { kind: "image" },
      ],
    });
    expect(run).toMatchObject({ outcome: "ok", trigger: "manual", durationMs: 0 });
    expect(run.notificationId).toBeUndefined();
    expect(run.segments).toEqual([
      { kind: "text", text: "Done." },
      { kind: "reasoning", steps: [{ text: "look" }, { text: "fetch", tool: "web" }] },
    ]);
  });
});

describe("the automation form's date rules", () => {
  const form = (patch: Partial<AutomationForm>): AutomationForm => ({
    ...formFrom(null, new Date(2026, 2, 10, 9, 15).getTime()),
    title: "Recap",
    instruction: "Sum up the week",
    ...patch,
  });

  it("starts an hour from now, in local time", () => {
    expect(formFrom(null, new Date(2026, 2, 10, 23, 30).getTime())).toMatchObject({
      date: "2026-03-11",
      time: "00:30",
      unit: "day",
      count: "1",
    });
  });

  it.each([
    ["2026-02-30", "10:00"],
    ["2026-13-01", "10:00"],
    ["", "10:00"],
    ["2026-03-10", ""],
    ["2026-03-10", "24:00"],
    ["10/03/2026", "10:00"],
    ["2026-03-10", "9:5"],
  ])("an unreadable date %j or time %j disables Save instead of becoming 1970", (date, time) => {
    expect(localInstant(date, time)).toBeNull();
    for (const kind of ["once", "recurring"] as const) expect(editorResult(form({ kind, date, time }))).toBeNull();
    expect(editorResult(form({ kind: "event", event: "email", date, time }))).toBeNull();
    // A trigger without an instant does not care about the fields.
    expect(editorResult(form({ kind: "manual", date, time }))?.trigger).toEqual({ kind: "manual" });
  });

  it("makes the local instant of readable fields, leap day included", () => {
    expect(localInstant("2028-02-29", "07:05")).toBe(new Date(2028, 1, 29, 7, 5).getTime());
    expect(editorResult(form({ kind: "once", date: "2026-03-29", time: "02:30" }))?.trigger).toEqual({
      kind: "once",
      runAt: new Date(2026, 2, 29, 2, 30).getTime(),
    });
  });

  it("reads the period count as at least 1 and keeps a fraction above 1", () => {
    expect(["0", "-3", "abc", "", "1.5", "3"].map(periodCount)).toEqual([1, 1, 1, 1, 1.5, 3]);
    expect(editorResult(form({ kind: "recurring", unit: "hour", count: "0.5" }))?.trigger).toMatchObject({ intervalSeconds: 3_600 });
    expect(editorResult(form({ kind: "recurring", unit: "week", count: "2" }))?.trigger).toMatchObject({ intervalSeconds: 1_209_600 });
  });

  it("switching a recurring automation to an event with a blank title filter sends no filter", () => {
    const recurring = readAutomation({
      id: "a",
      title: "T",
      instruction: "I",
      trigger: { kind: "recurring", anchorAt: 0, intervalSeconds: 7_200 },
    });
    const start = formFrom(recurring);
    expect(start).toMatchObject({ kind: "recurring", unit: "hour", count: "2" });
    expect(editorResult({ ...start, kind: "event", titleContains: "   ", categoryId: "c1", event: "note.created" })?.trigger).toEqual({
      kind: "event",
      event: "note.created",
    });
    expect(editorResult({ ...start, kind: "event", titleContains: " inv ", categoryId: "c1", event: "task.created" })?.trigger).toEqual({
      kind: "event",
      event: "task.created",
      filter: { titleContains: "inv", categoryId: "c1" },
    });
  });

  it("needs a title and an instruction that are not blank", () => {
    expect(editorResult(form({ title: "  " }))).toBeNull();
    expect(editorResult(form({ instruction: "\n" }))).toBeNull();
    expect(editorResult(form({ title: " A ", instruction: " B " }))).toMatchObject({ title: "A", instruction: "B" });
  });
});

describe("waiting for a run", () => {
  let native: FakeNative;
  let runs: object[];
  beforeEach(() => {
    vi.useFakeTimers();
    native = installFakeNative();
    runs = [];
    native.handlers.automation_runs_list = () => runs;
  });
  afterEach(() => vi.useRealTimers());

  it("finds the run at a notice about runs, ignoring a failed check, and resolves once", async () => {
    const found = vi.fn();
    native.handlers.automation_runs_list = () => Promise.reject("offline");
    void waitForRun("a", "r2", new AbortController().signal).then(found);
    await settle(20);
    native.handlers.automation_runs_list = () => runs;
    runs = [{ id: "r2", automationId: "a", outcome: "error", summary: "No mailbox" }];
    native.event("zintra://workspace-changed", { collection: "automationRuns" });
    await settle(20);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(found).toHaveBeenCalledTimes(1);
    expect(found.mock.calls[0][0]).toMatchObject({ id: "r2", outcome: "error" });
  });

  it("gives up after four minutes, or at once when aborted", async () => {
    const late = vi.fn();
    void waitForRun("a", "r1", new AbortController().signal).then(late);
    await vi.advanceTimersByTimeAsync(239_000);
    expect(late).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(late).toHaveBeenCalledWith(null);
    const checks = native.invocations("automation_runs_list").length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(native.invocations("automation_runs_list")).toHaveLength(checks);

    const controller = new AbortController();
    const aborted = vi.fn();
    void waitForRun("a", "r1", controller.signal).then(aborted);
    controller.abort();
    await settle();
    expect(aborted).toHaveBeenCalledWith(null);
  });
});

describe("the automations page", () => {
  const root = useTestRoot();
  let native: FakeNative;
  let stored: Record<string, unknown>[];
  const text = () => document.body.textContent ?? "";
  const rowMenu = async () => {
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="automation-options"]')!.click());
    return [...document.querySelectorAll<HTMLButtonElement>('[role="menuitem"]')];
  };
  const show = (initialAutomationId?: string) =>
    root.render(
      <ContextMenuProvider>
        <Automations initialAutomationId={initialAutomationId} onOpenAutomationChange={() => {}} onTabTitle={() => {}} />
      </ContextMenuProvider>,
    );

  beforeEach(() => {
    native = installFakeNative();
    stored = [
      { id: "a1", title: "Weekly recap", instruction: "Sum up", trigger: { kind: "manual" }, updatedAt: 1, createdAt: 1, runCount: 1 },
    ];
    native.handlers.automations_list = () => stored;
    native.handlers.automation_save = ({ automation }) => {
      stored = [...stored.filter((a) => a.id !== (automation as { id: string }).id), automation as Record<string, unknown>];
      return null;
    };
    native.handlers.automation_runs_list = () => [];
    native.handlers.integrations_list = () => [];
  });

  it("runs one now and shows a failed run's summary on its row", async () => {
    native.handlers.automation_run = () => ({ runId: "r9" });
    native.handlers.automation_runs_list = () => [
      { id: "r9", automationId: "a1", outcome: "error", summary: "The weather service was down." },
    ];
    await show();
    const items = await rowMenu();
    expect(items.map((item) => item.textContent)).toEqual(["Open run log", "Run now", "Pause", "Edit", "Delete automation"]);
    await root.act(() => items[1].click());
    expect(native.invocations("automation_run")).toEqual([{ id: "a1" }]);
    expect(document.querySelector('[data-testid="automation-error"]')!.textContent).toBe("The weather service was down.");
  });

  it("shows the backend's refusal to run as the row's error", async () => {
    native.handlers.automation_run = () => Promise.reject("Backend request failed with status 404: not found");
    await show();
    await root.act(() => void rowMenu().then((items) => items[1].click()));
    await root.act(() => {});
    expect(document.querySelector('[data-testid="automation-error"]')!.textContent).toContain("status 404");
  });

  it("pauses an automation and shows the run log with the newest run open", async () => {
    await show();
    await root.act(() => void rowMenu().then((items) => items[2].click()));
    expect(document.querySelector('[data-testid="automation-badge"]')!.textContent).toBe("Paused");

    native.handlers.automation_runs_list = () => [
      { id: "r2", automationId: "a1", outcome: "ok", trigger: "manual", summary: "Sunny all week.", durationMs: 125_000, ranAt: 2 },
      { id: "r1", automationId: "a1", outcome: "skipped", trigger: "scheduled", summary: "Nothing new.", ranAt: 1 },
    ];
    await root.act(() => document.querySelector<HTMLButtonElement>(".automation-row__main")!.click());
    const runs = [...document.querySelectorAll('[data-testid="automation-run"]')];
    expect(runs.map((run) => run.querySelector(".automation-run__head")!.textContent)).toEqual([
      expect.stringMatching(/Run now2m 5s$/),
      expect.stringMatching(/ScheduledSkipped$/),
    ]);
    expect(runs[0].querySelector('[data-testid="automation-run-report"]')!.textContent).toContain("Sunny all week.");
    expect(runs[1].querySelector('[data-testid="automation-run-report"]')).toBeNull();
    expect(text()).toContain("Runs on demand · 1 run total");
  });

  it("closes an open automation that no longer exists once the list is loaded", async () => {
    await show("gone");
    expect(document.querySelector('[data-testid="automation-log"]')).toBeNull();
    expect(document.querySelectorAll('[data-testid="automation-row"]')).toHaveLength(1);
  });
});

describe("the automation editor", () => {
  const root = useTestRoot();
  let native: FakeNative;
  beforeEach(() => {
    native = installFakeNative();
    native.handlers.integrations_list = () => [];
    native.handlers.categories_list = () => [];
  });
  const type = (selector: string, value: string) => {
    const input = document.querySelector<HTMLInputElement | HTMLTextAreaElement>(selector)!;
    const prototype = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const select = (selector: string, value: string) => {
    const element = document.querySelector<HTMLSelectElement>(selector)!;
    element.value = value;
    element.dispatchEvent(new Event("change", { bubbles: true }));
  };
  const submit = () => document.querySelector<HTMLButtonElement>('[data-testid="automation-submit"]')!;

  it("warns that no mailbox is connected but still saves a mail trigger, and keeps Save off while the date is unreadable", async () => {
    const onSubmit = vi.fn();
    await root.render(<AutomationEditor automation={null} onCancel={() => {}} onSubmit={onSubmit} />);
    expect(submit().disabled).toBe(true);
    await root.act(() => type('[data-testid="automation-title"]', "Invoices"));
    await root.act(() => type('[data-testid="automation-instruction"]', "File new invoices"));
    await root.act(() =>
      [...document.querySelectorAll<HTMLButtonElement>('[role="radio"]')].find((b) => b.textContent === "Event")!.click(),
    );
    await root.act(() => select('[data-testid="automation-event"]', "email"));
    expect(document.querySelector('[data-testid="automation-mail-warning"]')).not.toBeNull();
    await root.act(() => type('[data-testid="automation-date"]', ""));
    expect(submit().disabled).toBe(true);
    await root.act(() => type('[data-testid="automation-date"]', "2026-04-01"));
    await root.act(() => type('[data-testid="automation-time"]', "08:00"));
    await root.act(() => submit().click());
    expect(onSubmit).toHaveBeenCalledWith({
      title: "Invoices",
      instruction: "File new invoices",
      trigger: { kind: "email", anchorAt: new Date(2026, 3, 1, 8, 0).getTime(), intervalSeconds: 86_400 },
      delivery: { mode: "notify" },
    });
  });

  it("hides the warning once a mailbox is connected", async () => {
    native.handlers.integrations_list = () => [
      { id: "email", name: "Email", available: true, authKind: "credentials", connected: false, connections: [{ id: "c1" }] },
    ];
    const automation = readAutomation({
      id: "a",
      title: "T",
      instruction: "I",
      trigger: { kind: "email", anchorAt: 0, intervalSeconds: 3_600 },
    });
    await root.render(<AutomationEditor automation={automation} onCancel={() => {}} onSubmit={() => {}} />);
    expect(document.querySelector<HTMLSelectElement>('[data-testid="automation-event"]')!.value).toBe("email");
    expect(document.querySelector('[data-testid="automation-mail-warning"]')).toBeNull();
    expect(submit().textContent).toBe("Save");
  });
});

describe("the Today widget", () => {
  it.each([
    [30_000, "just now"],
    [5 * 60_000, "5m ago"],
    [3 * 3_600_000, "3h ago"],
    [2 * 86_400_000, "2d ago"],
  ])("a run %i ms ago ran %s", (ago, shown) => {
    expect(runAge(1_800_000_000_000 - ago, 1_800_000_000_000)).toBe(shown);
  });
});
