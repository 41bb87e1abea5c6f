// The running figures' clock moves on at each whole minute, and when its pane is shown or
// its window comes back in a later minute; within the minute it shows it keeps its value,
// so that nothing computed from it is computed again.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PaneSizeContext } from "../../src/frame/paneSize";
import { useNow } from "../../src/widgets/useNow";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const MOUNTED_AT = Date.UTC(2026, 0, 5, 9, 0, 10);

function mountClock(visible: boolean) {
  const shown: number[] = [];
  function Clock() {
    shown.push(useNow());
    return null;
  }
  const root = createRoot(document.createElement("div"));
  const render = (paneVisible: boolean) =>
    act(() =>
      root.render(
        <PaneSizeContext.Provider value={{ sizeClass: "lg", width: null, visible: paneVisible }}>
          <Clock />
        </PaneSizeContext.Provider>,
      ),
    );
  render(visible);
  return { now: () => shown.at(-1), show: () => render(true), unmount: () => act(() => root.unmount()) };
}

const focus = () => act(() => void window.dispatchEvent(new Event("focus")));
const becomeVisible = () => act(() => void document.dispatchEvent(new Event("visibilitychange")));

describe("useNow", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(MOUNTED_AT);
  });
  afterEach(() => vi.useRealTimers());

  // Each comes back after `away` without the clock's timers having run (a window
  // hidden, or the machine asleep, meanwhile).
  it.each([
    { back: "the window focused", away: 20 * SECOND, comeBack: focus, moves: false },
    { back: "the document visible again", away: 20 * SECOND, comeBack: becomeVisible, moves: false },
    { back: "the window focused", away: 3 * MINUTE, comeBack: focus, moves: true },
    { back: "the document visible again", away: 3 * MINUTE, comeBack: becomeVisible, moves: true },
  ])("with $back after $away ms, moves on only in a later minute ($moves)", ({ away, comeBack, moves }) => {
    const clock = mountClock(true);
    expect(clock.now()).toBe(MOUNTED_AT);
    vi.setSystemTime(MOUNTED_AT + away);
    comeBack();
    expect(clock.now()).toBe(moves ? MOUNTED_AT + away : MOUNTED_AT);
    clock.unmount();
  });

  it("ticks at each whole minute while shown", () => {
    const clock = mountClock(true);
    act(() => void vi.advanceTimersByTime(50 * SECOND));
    expect(clock.now()).toBe(MOUNTED_AT + 50 * SECOND);
    act(() => void vi.advanceTimersByTime(MINUTE));
    expect(clock.now()).toBe(MOUNTED_AT + 50 * SECOND + MINUTE);
    clock.unmount();
  });

  it.each([
    { after: 30 * SECOND, shows: MOUNTED_AT },
    { after: 5 * MINUTE, shows: MOUNTED_AT + 5 * MINUTE },
  ])("stands still while its pane is hidden, and once shown after $after ms shows $shows", ({ after, shows }) => {
    const clock = mountClock(false);
    vi.setSystemTime(MOUNTED_AT + after);
    act(() => void vi.advanceTimersByTime(0));
    expect(clock.now()).toBe(MOUNTED_AT);
    clock.show();
    expect(clock.now()).toBe(shows);
    clock.unmount();
  });
});
