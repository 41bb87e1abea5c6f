import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ComponentType, ReactNode } from "react";
import type { PageProps } from "../../src/frame/pageTypes";
import type { Task } from "../../src/tasks/taskRecord";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";
import { task } from "./support";

const props = { kind: "tasks" as const, tabId: "tab", context: {}, updateContext() {}, setTitle() {}, consumeSeed() {} };

const bodyText = () => document.querySelector('[data-testid="tasks-body"]')!.textContent;
const listsTab = () => [...document.querySelectorAll('[role="tab"], button')].find((each) => each.textContent?.startsWith("Lists"))!;

// The page's code may be there before the tasks are (it is loaded ahead at start): until the
// first list comes, the window says nothing of its tasks, neither that it is empty nor a count.
describe("the Tasks page before its first list", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let answer: (tasks: Task[]) => void;
  // Each case starts with the window's tasks store new.
  let TasksPage: ComponentType<PageProps>;
  let ContextMenuProvider: ComponentType<{ children: ReactNode }>;

  beforeEach(async () => {
    vi.resetModules();
    TasksPage = (await import("../../src/tasks/views/TasksPage")).default;
    ({ ContextMenuProvider } = await import("../../src/widgets/ContextMenu"));
    fake = installFakeNative("main");
    fake.handlers.tasks_list = () => new Promise<Task[]>((resolve) => (answer = resolve));
    fake.handlers.task_overlays_list = () => [];
    fake.handlers.categories_list = () => [];
  });

  it.each<[string, Task[], string]>([
    ["a list with a step", [task({ id: "list", title: "Trip" }), task({ id: "step", title: "Pack", parentId: "list" })], "Lists1"],
    ["no task at all", [], "Lists0"],
  ])("shows neither an empty window nor a count, then %s as listed", async (_, listed, tab) => {
    await root.render(
      <ContextMenuProvider>
        <TasksPage {...props} />
      </ContextMenuProvider>,
    );
    expect(fake.invocations("tasks_list")).toHaveLength(1);
    expect(bodyText()).toBe("");
    expect(listsTab().textContent).toBe("Lists");

    await root.act(() => answer(listed));
    expect(bodyText()).not.toBe("");
    expect(listsTab().textContent).toBe(tab);
  });
});
