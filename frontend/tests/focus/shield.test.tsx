import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { focusElapsedSeconds, formatFocusDuration, watchFocusState } from "../../src/focus/focusApi";
import ShieldApp from "../../src/roots/ShieldApp";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

describe("focus time helpers", () => {
  const minute = 60_000;
  const T = Date.UTC(2026, 11, 18, 9);
  it.each([
    [
      "a paused session leaves out this pause and the earlier ones",
      { active: true, paused: true, startedAt: T, pausedAt: T + 6 * minute, accumulatedPauseMs: 2 * minute },
      T + 10 * minute,
      240,
    ],
    ["a running session counts to the whole second", { active: true, startedAt: T, accumulatedPauseMs: 0 }, T + 61_999, 61],
    ["an inactive session counts nothing", { active: false, startedAt: T }, T + 10 * minute, 0],
    ["a clock behind the start counts nothing", { active: true, startedAt: T + 5 * minute }, T + minute, 0],
  ])("%s", (_name, state, now, seconds) => {
    expect(focusElapsedSeconds(state, now)).toBe(seconds);
  });

  it.each([
    [59, "0m"],
    [3600, "1h 0m"],
    [7500, "2h 5m"],
    [2700, "45m"],
    [-5, "0m"],
  ])("%i seconds read %s", (seconds, text) => {
    expect(formatFocusDuration(seconds)).toBe(text);
  });

  it("lets no state through once the watch has stopped", async () => {
    const fake = installFakeNative();
    const seen: unknown[] = [];
    const stop = watchFocusState((state) => seen.push(state.sessionLabel));
    await settle();
    fake.event("zintra://focus-state-changed", { sessionLabel: "Write" });
    stop();
    fake.event("zintra://focus-state-changed", { sessionLabel: "Later" });
    expect(seen).toEqual(["Write"]);
  });
});

const engagement = (fields: Record<string, unknown> = {}) => ({
  process: "xterm",
  label: "XTerm",
  sessionLabel: "  Draft the essay ",
  signals: ["blocked program"],
  unshieldable: false,
  cardWindow: "shield-0",
  engagedAt: 1,
  ...fields,
});

describe("the shield overlay", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  const text = () => document.body.textContent ?? "";
  const byId = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);

  function open(label: string, current: unknown = engagement()) {
    fake = installFakeNative(label);
    fake.handlers.focus_shield_engagement = () => current;
    fake.handlers.focus_shield_ready = () => null;
    fake.handlers.focus_shield_dismiss = () => null;
    return root.render(<ShieldApp />);
  }

  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it("draws the card on the chosen window and arms itself; another window stays an empty cover", async () => {
    await open("shield-0");
    expect(text()).toContain("XTerm is blocked");
    expect(text()).toContain("You're in the middle of Draft the essay. · blocked program");
    expect(fake.invocations("focus_shield_ready")).toHaveLength(1);
    expect(fake.invocations("focus_shield_ready")[0]).toEqual({});

    root.remount();
    await open("shield-1");
    expect(byId("shield-card")).toBeNull();
  });

  it("says why an unshieldable program stays in view, in terms true on this system", async () => {
    await open("shield-0", engagement({ unshieldable: true, cardWindow: null }));
    expect(text()).toContain("Zintra can't minimize XTerm");
    expect(text()).not.toMatch(/run as administrator/);
  });

  it("a failed dismissal brings the card back", async () => {
    await open("shield-0");
    fake.handlers.focus_shield_dismiss = () => Promise.reject("no shield");
    await root.act(() => byId("shield-back")!.click());
    expect(fake.invocations("focus_shield_dismiss")).toHaveLength(1);
    expect(byId("shield-card")).not.toBeNull();
  });

  it("Escape during the countdown dismisses at once", async () => {
    await open("shield-0");
    await root.act(() => byId("shield-need")!.click());
    expect(byId("shield-count")!.textContent).toBe("15");
    await root.act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    expect(byId("shield-card")).toBeNull();
    expect(fake.invocations("focus_shield_dismiss")).toHaveLength(1);
  });

  async function countDown() {
    await root.act(() => byId("shield-need")!.click());
    for (let i = 0; i < 15; i += 1) {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1000);
      });
    }
  }

  function typeReason(value: string) {
    const area = byId("shield-reason") as HTMLTextAreaElement;
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    setter.call(area, value);
    area.dispatchEvent(new Event("input", { bubbles: true }));
  }

  it("asks for a reason of three characters after fifteen seconds, then grants ten minutes", async () => {
    await open("shield-0");
    await countDown();
    const unblock = () => byId("shield-unblock") as HTMLButtonElement;
    expect(unblock().textContent).toBe("Unblock for 10 minutes");
    await root.act(() => typeReason("  ok  "));
    expect(unblock().disabled).toBe(true);
    await root.act(() => typeReason(" the manual "));
    expect(unblock().disabled).toBe(false);
    fake.handlers.focus_shield_grant = () => ({ active: true });
    await root.act(() => unblock().click());
    expect(fake.invocations("focus_shield_grant")).toEqual([
      { request: { process: "xterm", label: "XTerm", reason: "the manual", minutes: 10 } },
    ]);
    expect(byId("shield-card")).toBeNull();
  });

  it("a failed grant falls back to dismissing", async () => {
    await open("shield-0");
    await countDown();
    await root.act(() => typeReason("docs"));
    fake.handlers.focus_shield_grant = () => Promise.reject("denied");
    await root.act(() => byId("shield-unblock")!.click());
    expect(fake.invocations("focus_shield_dismiss")).toHaveLength(1);
  });

  it("a new engagement restarts the escape and a release clears the card", async () => {
    await open("shield-0");
    await root.act(() => byId("shield-need")!.click());
    await root.act(() => fake.event("zintra://focus-shield-engaged", engagement({ label: "Game" })));
    expect(text()).toContain("Game is blocked");
    expect(byId("shield-count")).toBeNull();
    await root.act(() => fake.event("zintra://focus-shield-released", null));
    expect(byId("shield-card")).toBeNull();
  });
});
