import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startDeadlineScheduler } from "../../src/tasks/deadlineScheduler";
import { startOverlayHealing } from "../../src/tasks/overlays";
import { beginFirstListing, forgetTaskListings, saveTask, tasksStore, useFirstListingForViews, useTasks } from "../../src/tasks/taskStore";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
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

// The jobs' passes go over every task: the store's first load is painted first (at
// start, the Tasks page's first rows), and the passes come after that frame.
describe("the main window's background jobs after the tasks come", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let frames: FrameRequestCallback[] = [];
  let stops: (() => void)[] = [];

  beforeEach(() => {
    frames = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    fake = installFakeNative("main");
    fake.handlers.tasks_list = () => [task({ id: "kept" })];
    fake.handlers.task_overlays_list = () => [{ id: "gone", updatedAt: 0 }];
    fake.handlers.task_overlay_delete = () => null;
  });
  afterEach(() => {
    stops.forEach((stop) => stop());
    stops = [];
    vi.unstubAllGlobals();
  });

  const paintFrame = () => frames.splice(0).forEach((callback) => callback(performance.now()));

  it("heal the overlays only once the window has painted the tasks", async () => {
    await root.render(<TaskView />);
    await root.act(() => {
      stops = [startOverlayHealing()];
    });
    expect(tasksStore.getState().items.map((item) => item.id)).toEqual(["kept"]);
    expect(fake.invocations("task_overlay_delete")).toEqual([]);

    await root.act(paintFrame);
    await vi.waitFor(() => expect(fake.invocations("task_overlay_delete")).toEqual([{ id: "gone" }]));
  });
});

describe("the listing begun before the window's views ask", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let answer: string;

  beforeEach(() => {
    fake = installFakeNative("main");
    answer = "first";
    fake.handlers.tasks_list = () => [task({ id: answer })];
    fake.handlers.task_save = () => ({ waiting: 0 });
  });

  const shownIds = () => tasksStore.getState().items.map((item) => item.id);

  it("is the store's first load when nothing happened in between", async () => {
    beginFirstListing();
    await settle(10);
    answer = "second";
    await root.render(<TaskView />);
    expect(fake.invocations("tasks_list")).toHaveLength(1);
    expect(shownIds()).toEqual(["first"]);
  });

  // Another device's tasks can reach the native side through its own list's exchange, which tells
  // the page nothing: a view mounted after the frame must not show the frame's old answer.
  it.each([
    ["a view mounted with the frame takes the answer", true, 1, "first"],
    ["a view mounted after the frame lists afresh", false, 2, "second"],
  ])("begun by the frame: %s", async (_case, withTheFrame, listings, shown) => {
    function Frame({ children }: { children?: React.ReactNode }) {
      useFirstListingForViews();
      return <>{children}</>;
    }
    await root.render(<Frame>{withTheFrame && <TaskView />}</Frame>);
    await settle(10);
    answer = "second";
    await root.render(
      <Frame>
        <TaskView />
      </Frame>,
    );
    await settle(10);
    expect(fake.invocations("tasks_list")).toHaveLength(listings);
    expect(shownIds()).toEqual([shown]);
  });

  it.each([
    ["a notice changed the tasks", () => fake.event("zintra://workspace-changed", { collection: "tasks", op: "upsert" })],
    ["a task was written", () => void saveTask(task({ id: "written" }))],
    ["the session changed", () => forgetTaskListings()],
  ])("is listed again when %s in between", async (_case, between) => {
    beginFirstListing();
    await settle(10);
    between();
    await settle(10);
    answer = "second";
    await root.render(<TaskView />);
    expect(fake.invocations("tasks_list")).toHaveLength(2);
    expect(shownIds()).toEqual(["second"]);
  });
});
