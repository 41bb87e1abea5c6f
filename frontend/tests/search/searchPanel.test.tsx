import { beforeEach, describe, expect, it, vi } from "vitest";
import { searchResults, type SearchTab } from "../../src/search/searchResults";
import SearchPanel from "../../src/search/SearchPanel";
import { pageLabel } from "../../src/frame/pageKinds";
import { makeTask } from "../../src/tasks/taskRecord";
import { newNote } from "../../src/notes/noteRecord";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const label = (page: string) => pageLabel(page as never);
const note = (id: string, title: string, body = "", updatedAt = 1) => newNote({ id, title, body, updatedAt });
const tab = (tabId: string, page: string, title = "", groupName?: string): SearchTab => ({ tabId, page, title, groupName });

describe("search results", () => {
  it("ranks title matches first: a note named and about it before a task that only mentions it", () => {
    const results = searchResults(
      "garden",
      {
        tabs: [],
        notes: [note("n1", "Garden plan", "the garden beds")],
        tasks: [makeTask({ id: "t1", title: "Buy seeds", description: "for the garden" })],
      },
      label,
    );
    expect(results.map((r) => [r.key, r.rank, r.section])).toEqual([
      ["note:n1", 0, "notesAndTasks"],
      ["task:t1", 1, "notesAndTasks"],
    ]);
  });

  it("lists the Calendar page under Pages and what mentions it, with a sub-task's parent", () => {
    const parent = makeTask({ id: "p", title: "" });
    const child = makeTask({ id: "c", title: "Calendar cleanup", parentId: "p", status: "done" });
    const results = searchResults("cal", { tabs: [], notes: [note("n", "Local trip")], tasks: [parent, child] }, label);
    expect(results.map((r) => [r.title, r.section, r.subtitle])).toEqual([
      ["Calendar", "pages", "Jump to page"],
      ["Local trip", "notesAndTasks", "Empty note"],
      ["Calendar cleanup", "notesAndTasks", "Task · done · in Untitled"],
    ]);
  });

  it("keeps 12 of the query's results but every matching open tab", () => {
    const notes = Array.from({ length: 20 }, (_, i) => note(`n${i}`, `Hub note ${i}`));
    const tabs = [tab("a", "notes", "Hub ideas"), tab("b", "hub"), tab("c", "today", "", "Work")];
    const results = searchResults("hub", { tabs, notes, tasks: [] }, label);
    expect(results.filter((r) => r.kind === "tab").map((r) => [r.title, r.subtitle])).toEqual([
      ["Hub ideas", "Notes"],
      ["Hub", "Open tab"],
    ]);
    expect(results.filter((r) => r.kind !== "tab")).toHaveLength(12);
    expect(results[2].kind).toBe("page");
  });

  it("shows the open tabs and the six latest notes when nothing is typed", () => {
    const notes = Array.from({ length: 8 }, (_, i) => note(`n${i}`, i === 7 ? " " : `N${i}`, "**Body** text", i));
    const results = searchResults("  ", { tabs: [tab("t", "today", "", "Work")], notes, tasks: [] }, label);
    expect(results.map((r) => r.title)).toEqual(["Today", "Untitled", "N6", "N5", "N4", "N3", "N2"]);
    expect(results[0].subtitle).toBe("Open tab · Work");
    expect(results[1]).toMatchObject({ section: "recentNotes", subtitle: "Body text" });
  });
});

describe("the search panel", () => {
  const root = useTestRoot();
  let native: FakeNative;
  beforeEach(() => {
    native = installFakeNative();
    native.handlers.notes_list = () => [note("n1", "Groceries", "milk"), { ...note("n2", "Old groceries"), deletedAt: 5 }];
    native.handlers.tasks_list = () => [];
  });

  async function type(text: string) {
    const input = document.querySelector<HTMLInputElement>('[data-testid="search-panel"] input')!;
    await root.act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  }

  it("opens a note in a new tab on a middle click and closes, leaving the trash out", async () => {
    const onOpenInNewTab = vi.fn();
    const onDone = vi.fn();
    await root.render(<SearchPanel tabs={[]} onSelectTab={() => {}} onOpenInNewTab={onOpenInNewTab} onDone={onDone} />);
    await type("grocer");
    const rows = [...document.querySelectorAll<HTMLButtonElement>(".search-result")];
    expect(rows.map((row) => row.querySelector(".search-result__label")?.textContent)).toEqual(["Groceries"]);
    await root.act(() => rows[0].dispatchEvent(new MouseEvent("auxclick", { bubbles: true, button: 1 })));
    expect(onOpenInNewTab).toHaveBeenCalledWith({ page: "notes", context: { noteId: "n1" } });
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("says what found nothing", async () => {
    await root.render(<SearchPanel tabs={[]} onSelectTab={() => {}} onOpenInNewTab={() => {}} onDone={() => {}} />);
    await type("  zebra ");
    expect(document.querySelector(".search-panel__empty")?.textContent).toBe("Nothing matches “zebra”.");
  });
});
