import { beforeEach, describe, expect, it } from "vitest";
import { FocusWidget } from "../../src/focus/views/FocusWidget";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const day = (date: string, earned: number, goal = 0) => ({
  date,
  totalTrackedSec: earned,
  sessionSec: 0,
  earnedFocusSec: earned,
  distractionSpentSec: 0,
  goalSec: goal,
  distractionBudgetSec: 0,
  hitGoal: goal > 0 && earned >= goal,
  overBudget: false,
  byApp: [],
});

describe("the focus widget of the Today page", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  const text = () => document.body.textContent ?? "";

  beforeEach(() => {
    fake = installFakeNative();
    fake.handlers.focus_get_state = () => ({ active: false });
    fake.handlers.focus_get_today = () => ({ today: day("2026-12-18", 5400, 7200), streakDays: 3 });
    fake.handlers.focus_get_week = () => [day("2026-12-14", 3600, 7200), day("2026-12-15", 7200, 7200)];
  });

  it("reads the quiet hours until the focus client answers", async () => {
    fake.handlers.focus_get_state = () => new Promise(() => {});
    fake.handlers.focus_get_today = () => new Promise(() => {});
    await root.render(<FocusWidget size="small" />);
    expect(text()).toBe("Reading the quiet hours…");
  });

  it("shows today's focus against the goal with the streak, and the week's bars only when large", async () => {
    await root.render(<FocusWidget size="medium" />);
    expect(text()).toContain("1h 30mfocused today");
    expect(text()).toContain("3d streak");
    expect(document.querySelector("[role=img]")?.getAttribute("aria-label")).toBe("Progress towards today's goal of 2h 0m");
    expect(document.querySelector(".focus-widget-bars")).toBeNull();
    root.remount();
    await root.render(<FocusWidget size="large" />);
    expect(document.querySelectorAll(".week-bars__day")).toHaveLength(2);
  });

  it("shows a dash, no ring and no streak on a day without focus or goal", async () => {
    fake.handlers.focus_get_today = () => ({ today: day("2026-12-18", 0), streakDays: 0 });
    await root.render(<FocusWidget size="medium" />);
    expect(text()).toBe("—focused today");
  });

  it("follows a running session, paused or not", async () => {
    const startedAt = Date.now() - 12 * 60_000;
    fake.handlers.focus_get_state = () => ({ active: true, paused: false, startedAt, durationMinutes: 25, accumulatedPauseMs: 0 });
    await root.render(<FocusWidget size="small" />);
    expect(text()).toContain("12m / 25m");
    expect(text()).toContain("in session");
    await root.act(() =>
      fake.event("zintra://focus-state-changed", { active: true, paused: true, pausedAt: Date.now(), startedAt, durationMinutes: 25 }),
    );
    expect(text()).toContain("session paused");
  });
});
