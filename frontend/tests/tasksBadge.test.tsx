import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useTasksDueToday } from "../src/shell/tasksBadge";
import { installFakeNative, type FakeNative } from "./support/fakeNative";
import { useTestRoot } from "./support/render";
import { task } from "./tasks/support";

let shown: number[] = [];

function Badge({ render }: { render: number }) {
  shown.push(useTasksDueToday());
  return <span data-render={render} />;
}

// The badge is counted once per list of tasks, not at each render of the sidebar; the day
// still moves it, whatever brings the next render.
describe("the Tasks entry's badge", () => {
  const root = useTestRoot();
  let fake: FakeNative;

  beforeEach(() => {
    shown = [];
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 11, 17, 23, 59));
    fake = installFakeNative("main");
    fake.handlers.tasks_list = () => [
      task({ id: "today", scheduledStart: "2026-12-17T09:00" }),
      task({ id: "tomorrow", scheduledStart: "2026-12-18" }),
      task({ id: "tomorrow-timed", scheduledStart: "2026-12-18T08:00" }),
      task({ id: "tomorrow-done", scheduledStart: "2026-12-18", status: "done" }),
    ];
  });
  afterEach(() => vi.useRealTimers());

  it("counts the open tasks of the day of its render, after midnight the next day's", async () => {
    await root.render(<Badge render={1} />);
    expect(shown.at(-1)).toBe(1);
    vi.setSystemTime(new Date(2026, 11, 18, 0, 1));
    await root.render(<Badge render={2} />);
    expect(shown.at(-1)).toBe(2);
  });
});
