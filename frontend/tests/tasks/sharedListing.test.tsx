import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startDeadlineScheduler } from "../../src/tasks/deadlineScheduler";
import { startOverlayHealing } from "../../src/tasks/overlays";
import { useTasks } from "../../src/tasks/taskStore";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";
import { task } from "./support";

function TaskView() {
  useTasks();
  return null;
}

describe("the main window's background jobs beside the tasks store", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let stops: (() => void)[] = [];

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    localStorage.clear();
    fake = installFakeNative("main");
    fake.handlers.tasks_list = () => [task({ id: "a" }), task({ id: "b" })];
    fake.handlers.task_overlays_list = () => [];
  });
  afterEach(() => {
    stops.forEach((stop) => stop());
    stops = [];
    vi.useRealTimers();
  });

  it("read the store's list instead of listing every task again, at start-up, on focus and after each change", async () => {
    await root.render(<TaskView />);
    await root.act(() => {
      stops = [startDeadlineScheduler(), startOverlayHealing()];
    });
    expect(fake.invocations("tasks_list")).toHaveLength(1);

    await root.act(() => window.dispatchEvent(new Event("focus")));
    expect(fake.invocations("tasks_list")).toHaveLength(1);

    await root.act(() => fake.event("zintra://workspace-changed", { collection: "tasks", op: "upsert" }));
    await root.act(() => vi.advanceTimersByTime(300));
    expect(fake.invocations("tasks_list")).toHaveLength(2);
  });
});
