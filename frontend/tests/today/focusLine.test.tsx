import { describe, expect, it } from "vitest";
import type { PageProps } from "../../src/frame/pageTypes";
import TodayPage from "../../src/today/views/TodayPage";
import { installFakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const minutes = (n: number) => n * 60_000;
const pageProps = { kind: "today", tabId: "today", context: {}, updateContext() {}, setTitle() {} } as unknown as PageProps;
const root = useTestRoot();
const focusLine = () => document.querySelector('[data-testid="today-focus"]')?.textContent ?? null;

describe("the focus line in Today's header", () => {
  it("follows the session as it runs, pauses and ends", async () => {
    const native = installFakeNative();
    const startedAt = Date.now() - minutes(12) - 30_000;
    native.handlers.focus_get_state = () => ({ active: true, paused: false, startedAt, durationMinutes: 50 });
    await root.render(<TodayPage {...pageProps} />);
    expect(focusLine()).toBe("Quiet hour active · 12 / 50 min");
    const greeting = document.querySelector('[data-testid="today-greeting"]');
    expect(greeting?.nextElementSibling?.getAttribute("data-testid")).toBe("today-focus");

    await root.act(() =>
      native.event("zintra://focus-state-changed", {
        active: true,
        paused: true,
        startedAt: Date.now() - minutes(40),
        pausedAt: Date.now() - minutes(15),
        durationMinutes: 25,
      }),
    );
    expect(focusLine()).toBe("Focus paused · 25 / 25 min");

    await root.act(() => native.event("zintra://focus-state-changed", { active: false }));
    expect(focusLine()).toBeNull();
  });
});
