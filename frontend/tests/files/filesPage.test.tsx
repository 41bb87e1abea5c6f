import { beforeEach, describe, expect, it } from "vitest";
import { buildHistory } from "../../src/files/runHistory";
import FilesPage from "../../src/files/views/FilesPage";
import { FilesWidget } from "../../src/files/views/FilesWidget";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const run = (id: string, at: number, fields: object = {}) => ({
  event: "run",
  id,
  at,
  alias: "site",
  steps: [{ command: "mkdir old", lines: [], untrusted: false }],
  outcome: "completed",
  deviation: null,
  journal: { entries: [] },
  ...fields,
});
const undone = (runId: string, at: number) => ({ event: "undone", run_id: runId, at, failures: [] });

describe("the run history", () => {
  it("lists runs newest first, each with its latest undo, and skips malformed events", () => {
    const history = buildHistory([run("a", 1), undone("a", 5), run("b", 3), undone("a", 9), { event: "run" }, null, "x"]);
    expect(history.map((entry) => [entry.run.id, entry.undone?.at ?? null])).toEqual([
      ["b", null],
      ["a", 9],
    ]);
  });

  it("reads missing fields as their defaults", () => {
    const [entry] = buildHistory([{ event: "run", id: "r", steps: [{ lines: ["ok", 3] }], outcome: "?" }]);
    expect(entry.run).toEqual({
      id: "r",
      at: 0,
      alias: "",
      steps: [{ command: "", lines: ["ok", ""], untrusted: false }],
      outcome: "completed",
      deviation: null,
    });
  });
});

describe("the recent activity", () => {
  const root = useTestRoot();
  let fake: FakeNative;
  let events: unknown[];

  beforeEach(() => {
    fake = installFakeNative();
    events = [];
    fake.handlers.shell_roots_list = () => [];
    fake.handlers.shell_audit_list = () => events;
  });

  const rows = () => [...document.querySelectorAll('[data-testid="shell-run"]')];
  const button = (row: Element, text: string) => [...row.querySelectorAll("button")].find((b) => b.textContent === text);

  it("shows a stopped run's steps and reason, and an undone run without its undo", async () => {
    events = [
      run("halted", 2, {
        outcome: "halted",
        deviation: "rm notes\nit could not be carried out",
        steps: [
          { command: "mkdir old", lines: [], untrusted: false },
          { command: "ls", lines: ["a.txt", "b.txt"], untrusted: false },
        ],
      }),
      run("done", 1),
      undone("done", 3),
    ];
    await root.render(<FilesPage />);
    const [halted, done] = rows();
    expect(halted.textContent).toContain("Stopped");
    expect(halted.textContent).toContain("2 steps");
    expect(button(halted, "Undo")).toBeDefined();
    expect(done.textContent).toContain("Undone");
    expect(done.textContent).toContain("1 step");
    expect(button(done, "Undo")).toBeUndefined();

    await root.act(() => button(halted, "Details")!.click());
    expect(halted.querySelector(".shell-run__deviation")?.textContent).toBe("rm notes\nit could not be carried out");
    expect([...halted.querySelectorAll(".shell-run__output")].map((pre) => pre.textContent)).toEqual(["a.txt\nb.txt"]);
    await root.act(() => button(halted, "Hide")!.click());
    expect(halted.querySelector(".shell-run__details")).toBeNull();
  });

  it("says which items an undo could not put back, and shows the run undone after reloading", async () => {
    events = [run("r", 1)];
    fake.handlers.shell_run_undo = ({ runId }) => {
      events.push(undone(runId as string, 2));
      return [
        { path: "a", reason: "`a` is in the way" },
        { path: "b", reason: "`b` is gone" },
      ];
    };
    await root.render(<FilesPage />);
    await root.act(() => button(rows()[0], "Undo")!.click());
    expect(fake.invocations("shell_run_undo")).toEqual([{ runId: "r" }]);
    expect(document.querySelector('[role="alert"]')?.textContent).toBe(
      "Put back what it could. 2 items could not be moved back: `a` is in the way; `b` is gone",
    );
    expect(rows()[0].textContent).toContain("Undone");
    expect(button(rows()[0], "Undo")).toBeUndefined();
  });

  it("shows a failed undo's text and lets the run be undone again", async () => {
    events = [run("r", 1)];
    let answer: (value: unknown) => void = () => {};
    fake.handlers.shell_run_undo = () => new Promise((resolve) => (answer = resolve));
    await root.render(<FilesPage />);
    await root.act(() => button(rows()[0], "Undo")!.click());
    const busy = button(rows()[0], "Undoing…")!;
    expect(busy.disabled).toBe(true);
    await root.act(() => answer(Promise.reject("`site` is no longer the folder this run changed")));
    expect(document.querySelector('[role="alert"]')?.textContent).toContain("is no longer the folder this run changed");
    expect(button(rows()[0], "Undo")!.disabled).toBe(false);
  });

  it("keeps the page usable when the history cannot be read", async () => {
    fake.handlers.shell_audit_list = () => Promise.reject("the audit log is unreadable");
    await root.render(<FilesPage />);
    expect(document.body.textContent).toContain("Nothing has run yet.");
    expect(document.body.textContent).toContain("Zintra cannot reach any folder on this computer yet.");
  });
});

describe("the Today widget of file access", () => {
  const root = useTestRoot();
  let fake: FakeNative;

  beforeEach(() => {
    fake = installFakeNative();
    fake.handlers.shell_roots_list = () => [{ alias: "site", path: "/srv/site", grantedAt: 1 }];
    fake.handlers.shell_audit_list = () => [
      run("a", 1),
      run("b", 2, { outcome: "halted" }),
      run("c", 3, { alias: "notes" }),
      undone("c", 4),
    ];
  });

  const runLines = () => [...document.querySelectorAll('[data-testid="files-widget-runs"] li')].map((row) => row.textContent);

  it("counts the folders and lists as many recent runs as its size holds, with how each ended", async () => {
    await root.render(<FilesWidget size="medium" />);
    expect(document.body.textContent).toContain("1folder Zintra may tidy");
    expect(runLines()).toEqual(["notesundone", "sitestopped"]);
    await root.render(<FilesWidget size="large" />);
    expect(runLines()).toEqual(["notesundone", "sitestopped", "sitedone"]);
    root.remount();
    await root.render(<FilesWidget size="small" />);
    expect(runLines()).toEqual([]);
  });

  it("says so when no folder is granted", async () => {
    fake.handlers.shell_roots_list = () => [];
    await root.render(<FilesWidget size="large" />);
    expect(document.body.textContent).toBe("No folders granted — Zintra cannot reach this computer.");
  });
});
