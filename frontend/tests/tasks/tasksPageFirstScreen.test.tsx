import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ComponentType, ReactNode } from "react";
import type { PageProps } from "../../src/frame/pageTypes";
import type { Task } from "../../src/tasks/taskRecord";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";
import { task } from "./support";

const props = { kind: "tasks" as const, tabId: "tab", context: {}, updateContext() {}, setTitle() {}, consumeSeed() {} };

const rowTitles = () => [...document.querySelectorAll('[data-testid="task-row"]')].map((row) => row.textContent?.match(/Task \w+/)?.[0]);
const ahead = () => document.querySelector('[data-testid="tasks-ahead"]');
const tabTexts = () => [...document.querySelectorAll('[data-testid="page-tasks"] [role="tab"]')].map((tab) => tab.textContent);
const inbox = (ids: string[]) => ids.map((id, index) => task({ id, title: `Task ${id}`, createdAt: 100 - index }));
const screenOf = (tasks: Task[]) => ({ form: 1, lists: [], rows: tasks, counts: { lists: 0, overdue: 0, from: 0, until: null } });

// The page draws the first screen its last run kept while the list is on its way: inert, and
// only until the list comes, which alone decides what stays.
describe("the Tasks page's first screen kept from the last run", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let answer: (tasks: Task[]) => void;
  let TasksPage: ComponentType<PageProps>;
  let ContextMenuProvider: ComponentType<{ children: ReactNode }>;

  beforeEach(async () => {
    vi.resetModules();
    delete window.__zintraBridge;
    fake = installFakeNative("main");
    TasksPage = (await import("../../src/tasks/views/TasksPage")).default;
    ({ ContextMenuProvider } = await import("../../src/widgets/ContextMenu"));
    fake.handlers.tasks_list = () => new Promise<Task[]>((resolve) => (answer = resolve));
    fake.handlers.task_overlays_list = () => [];
    fake.handlers.categories_list = () => [];
    fake.handlers.tasks_first_screen_keep = () => true;
  });

  const render = async () => {
    await root.render(
      <ContextMenuProvider>
        <TasksPage {...props} />
      </ContextMenuProvider>,
    );
    await root.act(() => settle(10));
  };

  it("draws the kept rows inert before the list, then the list's rows alone", async () => {
    fake.handlers.tasks_first_screen = () => screenOf(inbox(["a", "b", "c"]));
    await render();
    expect(rowTitles()).toEqual(["Task a", "Task b", "Task c"]);
    expect(ahead()?.hasAttribute("inert")).toBe(true);
    expect(document.querySelector('[data-testid="page-tasks"]')?.getAttribute("data-loaded")).toBe("false");

    // Another device dropped "b" and added "n" on top, which the list brings.
    // The list's rows come once the kept ones have been painted.
    await root.act(() => answer(inbox(["n", "a", "c"])));
    await vi.waitFor(() => expect(ahead()).toBeNull());
    expect(rowTitles()).toEqual(["Task n", "Task a", "Task c"]);
  });

  it.each<[string, () => unknown]>([
    ["no screen was kept", () => null],
    ["the kept screen is of another form", () => ({ ...screenOf(inbox(["a"])), form: 2 })],
    ["the screen cannot be read", () => Promise.reject("the store is locked")],
  ])("draws nothing before the list when %s", async (_, kept) => {
    fake.handlers.tasks_first_screen = kept;
    await render();
    expect(rowTitles()).toEqual([]);
    await root.act(() => answer(inbox(["a"])));
    expect(rowTitles()).toEqual(["Task a"]);
  });

  // The overdue tasks are the same till the first deadline yet to pass; after it the page does not know.
  it.each<[string, number | null, string[]]>([
    ["while no deadline has passed since", null, ["Inbox", "Today", "Week", "3 overdue", "Lists2"]],
    ["once one has", 1, ["Inbox", "Today", "Week", "Lists2"]],
  ])("counts in its tabs what the kept screen knows to stand, %s", async (_, until, tabs) => {
    fake.handlers.tasks_first_screen = () => ({ ...screenOf(inbox(["a"])), counts: { lists: 2, overdue: 3, from: 0, until } });
    await render();
    expect(rowTitles()).toEqual(["Task a"]);
    expect(tabTexts()).toEqual(tabs);
  });

  it("sets the kept rows aside when the tasks change before the list comes", async () => {
    fake.handlers.tasks_first_screen = () => screenOf(inbox(["a"]));
    await render();
    expect(rowTitles()).toEqual(["Task a"]);
    await root.act(() => fake.event("zintra://workspace-changed", { collection: "tasks", op: "upsert" }));
    expect(rowTitles()).toEqual([]);
  });

  it("keeps the top of the inbox drawn from the list, in the order drawn", async () => {
    fake.handlers.tasks_first_screen = () => null;
    await render();
    const list = task({ id: "l", title: "Task l", createdAt: 1 });
    const step = task({ id: "s", title: "Task s", parentId: "l", createdAt: 2 });
    const dated = task({ id: "d", title: "Task d", scheduledStart: "2030-01-01" });
    await root.act(() => answer([...inbox(["a", "b"]), list, step, dated]));
    await vi.waitFor(() => expect(fake.invocations("tasks_first_screen_keep")).toHaveLength(1));
    const { screen } = fake.invocations("tasks_first_screen_keep")[0] as {
      screen: { lists: { task: Task; steps: Task[] }[]; rows: Task[]; counts: unknown };
    };
    expect(screen.lists.map((entry) => [entry.task.id, entry.steps.map((each) => each.id)])).toEqual([["l", ["s"]]]);
    expect(screen.rows.map((each) => each.id)).toEqual(["a", "b"]);
    expect(screen.counts).toMatchObject({ lists: 1, overdue: 0, until: new Date(2030, 0, 1, 23, 59).getTime() });
  });
});
