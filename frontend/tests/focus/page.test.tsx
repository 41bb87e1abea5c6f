import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DailyActivity } from "../../src/focus/focusApi";
import {
  DEFAULT_SETUP,
  categoryKey,
  listedRows,
  pageData,
  patternLines,
  startCountdown,
  tick,
  topApps,
  type SessionSetup,
} from "../../src/focus/focusPageData";
import { targetSeconds } from "../../src/focus/views/FocusSettingsTab";
import FocusPage from "../../src/focus/views/FocusPage";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const day = (date: string, fields: Partial<DailyActivity> = {}): DailyActivity => ({
  date,
  totalTrackedSec: 0,
  sessionSec: 0,
  earnedFocusSec: 0,
  distractionSpentSec: 0,
  goalSec: 7200,
  distractionBudgetSec: 2700,
  hitGoal: false,
  overBudget: false,
  byApp: [],
  ...fields,
});

const usage = (app: string, seconds: number, fields: object = {}) => ({ app, seconds, category: "neutral" as const, ...fields });

describe("the focus page's figures", () => {
  it("lists ledger entries from five minutes, and keys a category by the site in lower case", () => {
    const data = pageData(day("2026-12-18", { byApp: [usage("code", 299), usage("firefox", 300, { host: "Docs.Example" })] }), 2, []);
    expect(listedRows(data.ledger).map((row) => row.app)).toEqual(["firefox"]);
    expect(categoryKey(data.ledger[1])).toBe("docs.example");
    expect(categoryKey(data.ledger[0])).toBe("code");
  });

  it("sums the week's programs, largest first and at most five", () => {
    const week = [
      day("2026-12-17", { byApp: [usage("a", 10), usage("b", 50), usage("c", 1), usage("d", 2)] }),
      day("2026-12-18", { byApp: [usage("a", 45), usage("e", 3), usage("f", 4)] }),
    ];
    expect(topApps(week).map((row) => [row.app, row.seconds])).toEqual([
      ["a", 55],
      ["b", 50],
      ["f", 4],
      ["e", 3],
      ["d", 2],
    ]);
  });

  it("words the week: nothing yet, the strongest day only when there was focus, and the goal count", () => {
    const words = { empty: "none", strongest: (d: string) => `best ${d}`, goal: (k: number, n: number) => `${k}/${n}` };
    expect(patternLines([], words)).toEqual(["none"]);
    const quiet = pageData(day("2026-12-18"), 0, [day("2026-12-17"), day("2026-12-18")]);
    expect(patternLines(quiet.week, words)).toEqual(["0/2"]);
    const busy = pageData(day("2026-12-18"), 1, [
      day("2026-12-17", { earnedFocusSec: 600, totalTrackedSec: 1200, hitGoal: true }),
      day("2026-12-18"),
    ]);
    expect(patternLines(busy.week, words)).toEqual(["best Thursday", "1/2"]);
    expect(busy.week.map((d) => [d.ratio, d.partial])).toEqual([
      [0.5, false],
      [0, true],
    ]);
  });

  it("turns a 25/5 pomodoro into its second round after thirty minutes; a continuous block stops at zero", () => {
    const pomodoro: SessionSetup = { ...DEFAULT_SETUP, technique: "pomodoro", focusMinutes: 25, breakMinutes: 5 };
    let countdown = startCountdown(pomodoro);
    for (let second = 0; second < 30 * 60; second += 1) countdown = tick(pomodoro, countdown);
    expect(countdown).toEqual({ phase: "focus", round: 2, remaining: 25 * 60 });

    const continuous: SessionSetup = { ...DEFAULT_SETUP, durationMinutes: 25 };
    countdown = startCountdown(continuous);
    for (let second = 0; second < 26 * 60; second += 1) countdown = tick(continuous, countdown);
    expect(countdown).toEqual({ phase: "focus", round: 1, remaining: 0 });
  });

  it.each([
    ["25", 1500],
    ["0", 0],
    ["-1", null],
    ["", null],
    ["abc", null],
  ])("takes %j minutes as %j seconds", (text, seconds) => {
    expect(targetSeconds(text)).toBe(seconds);
  });
});

describe("the focus page", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  const byId = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    fake = installFakeNative();
    fake.handlers.tasks_list = () => [];
    fake.handlers.focus_get_today = () => ({
      today: day("2026-12-18", { earnedFocusSec: 3900, byApp: [usage("firefox", 600, { host: "Docs.Example", unsorted: true })] }),
      streakDays: 4,
    });
    fake.handlers.focus_get_week = () => [day("2026-12-18", { earnedFocusSec: 3900 })];
    fake.handlers.focus_get_categories = () => [];
    for (const name of [
      "focus_start_session",
      "focus_begin_activity_session",
      "focus_log_session",
      "focus_end_session",
      "focus_set_category",
    ]) {
      fake.handlers[name] = () => ({});
    }
  });
  afterEach(() => vi.useRealTimers());

  it("shows its own figures once loaded, and only samples before", async () => {
    fake.handlers.focus_get_today = () => new Promise(() => {});
    await root.render(<FocusPage />);
    expect(byId("focus-sample")).not.toBeNull();
    root.remount();
    fake.handlers.focus_get_today = () => ({ today: day("2026-12-18", { earnedFocusSec: 3900 }), streakDays: 4 });
    await root.render(<FocusPage />);
    expect(byId("focus-sample")).toBeNull();
    expect(document.body.textContent).toContain("4 day streak · 1h 5m earned today");
    // Nothing keeps the hours of past sessions, so no best hours are claimed.
    expect(document.body.textContent).not.toMatch(/focus best/);
  });

  it("starts an unnamed block as the suggestion, pauses only itself, and logs the block when it ends", async () => {
    await root.render(<FocusPage />);
    await root.act(() => byId("focus-start")!.click());
    expect(fake.invocations("focus_start_session")).toEqual([
      { request: { sessionLabel: "Start a focus block", durationMinutes: 50, taskId: null, shield: "nudge" } },
    ]);
    expect(fake.invocations("focus_begin_activity_session")).toHaveLength(1);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(3000);
    });
    expect(byId("focus-remaining")!.textContent).toBe("49:57");
    await root.act(() => byId("focus-pause")!.click());
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    expect(byId("focus-remaining")!.textContent).toBe("49:57");
    expect(fake.invocations("focus_pause_session")).toEqual([]);
    await root.act(() => byId("focus-end")!.click());
    expect(fake.invocations("focus_log_session")[0]).toMatchObject({
      request: { intent: "Start a focus block", plannedMinutes: 50, technique: "continuous", completed: false },
    });
    expect(fake.invocations("focus_end_session")).toHaveLength(1);
    expect(byId("focus-now")).not.toBeNull();
  });
});
