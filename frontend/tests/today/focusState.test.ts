import { describe, expect, it } from "vitest";
import { todayFocusState } from "../../src/today/useTodayModel";

const now = Date.UTC(2026, 11, 18, 10, 0);
const minutes = (n: number) => n * 60_000;

describe("the focus session as Today shows it", () => {
  it.each([
    ["no answer yet", null, null],
    ["no session", { active: false }, null],
    [
      "a running session",
      { active: true, startedAt: now - minutes(25), durationMinutes: 50 },
      { active: true, paused: false, durationMinutes: 50, elapsedMinutes: 25 },
    ],
    [
      "a session paused for ten minutes after twenty",
      { active: true, paused: true, startedAt: now - minutes(30), pausedAt: now - minutes(10), durationMinutes: 45 },
      { active: true, paused: true, durationMinutes: 45, elapsedMinutes: 20 },
    ],
  ])("%s", (_, state, shown) => {
    expect(todayFocusState(state, now)).toEqual(shown);
  });
});
