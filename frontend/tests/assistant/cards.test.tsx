import { beforeEach, describe, expect, it } from "vitest";
import { parseRecapItem, recapItems, sourceEntries, taskListDestination } from "../../src/assistant/cards/cardContent";
import { CARD_TAGS, parseAttributes } from "../../src/assistant/cards/cardTags";
import { CardView, createCardRegistry } from "../../src/assistant/cards/CardView";
import { eventTimes } from "../../src/assistant/cards/TaskCards";
import { ReplyText } from "../../src/assistant/views/ReplyText";
import { diffLineClass } from "../../src/assistant/views/diffLines";
import { makeTask } from "../../src/tasks/taskRecord";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

describe("card contents", () => {
  it.each([
    ["09:00 Standup", { label: "Standup", start: "09:00" }],
    ["9:00–9:30 - Standup (15 min)", { label: "Standup", start: "9:00", end: "9:30", duration: "15min" }],
    ["14:00: Deep work — 90M", { label: "Deep work", start: "14:00", duration: "90m" }],
    ["10:00 - 11:00", { label: "10:00 - 11:00" }],
    ["Review the week", { label: "Review the week" }],
  ])("reads the recap item %j", (item, expected) => {
    expect(parseRecapItem(item)).toEqual(expected);
  });

  it("draws a recap as a timeline only when an item has a time", () => {
    expect(recapItems("- 09:00 Standup\n- Lunch\n").timeline).toBe(true);
    expect(recapItems("- Standup\n* Lunch\n\n• Gym").items.map((item) => item.label)).toEqual(["Standup", "Lunch", "Gym"]);
    expect(recapItems("- Standup\n* Lunch").timeline).toBe(false);
  });

  it.each([
    ["Schedule", "Anything", null, "calendar"],
    ["ledger", "Your plan", null, "tasks"],
    [undefined, "Your planned week", null, "calendar"],
    [undefined, "Plans", null, "tasks"],
    [undefined, "Tasks", [makeTask({ scheduledStart: "2026-01-02T09:00" })], "calendar"],
    [undefined, "Tasks", [makeTask()], "tasks"],
  ])("sends the list with destination %j and title %j to its page", (destination, title, listed, page) => {
    expect(taskListDestination(destination, title, listed)).toBe(page);
  });

  it("reads sources with and without snippets, dropping those without a url", () => {
    const inner = `<source url="https://www.example.com/a" title="A"/>
      <source url='https://docs.test/b'>Some   long
      snippet</source><source title="no url"/>`;
    expect(sourceEntries(inner, parseAttributes)).toEqual([
      { url: "https://www.example.com/a", title: "A", host: "example.com", snippet: "" },
      { url: "https://docs.test/b", title: "https://docs.test/b", host: "docs.test", snippet: "Some long snippet" },
    ]);
  });

  it("ends an event after its estimate, never past the end of the day", () => {
    expect(eventTimes("09:00", 45)).toMatchObject({ minutes: 45 });
    expect(eventTimes(undefined, null)).toEqual({ range: null, minutes: 30 });
    expect(eventTimes("23:50", 30).range).toMatch(/23:50|11:50/);
    expect(eventTimes("23:50", 30).range).toMatch(/23:59|11:59/);
  });

  it.each([
    ["+++ b/x", "meta"],
    ["@@ -1 +1 @@", "meta"],
    ["+added", "added"],
    ["-removed", "removed"],
    [" same", "context"],
  ])("classes the diff line %j as %s", (line, kind) => {
    expect(diffLineClass(line)).toBe(kind);
  });

  it("has a view for every tag the splitter knows and refuses a tag registered twice", () => {
    const view = () => null;
    expect(() => createCardRegistry([...CARD_TAGS.map((tag) => ({ tag, view }))])).not.toThrow();
    expect(() =>
      createCardRegistry([
        { tag: "tip", view },
        { tag: "TIP", view },
      ]),
    ).toThrow("duplicate card tag: tip");
  });
});

describe("cards over workspace data", () => {
  const root = useTestRoot();
  let native: FakeNative;
  const tasks = [
    makeTask({ id: "a", title: "Alpha", scheduledStart: "2099-01-03" }),
    makeTask({ id: "b", title: "Beta", tags: ["x", "y", "z"] }),
    makeTask({ id: "c", title: "Gamma", status: "done" }),
    makeTask({ id: "d", title: "Delta", scheduledStart: "2099-01-01" }),
  ];

  beforeEach(() => {
    localStorage.clear();
    native = installFakeNative();
    native.handlers.tasks_list = () => tasks;
    native.handlers.categories_list = () => [];
    native.handlers.open_external = () => null;
  });

  const rowTitles = () => [...document.querySelectorAll(".chat-task-row__title")].map((row) => row.textContent);

  it("lists the named tasks in the given order, skipping blanks and unknown ids", async () => {
    await root.render(<ReplyText text={'<task-list title="Picked" ids="b, ,a,zzz"/>'} />);
    expect(rowTitles()).toEqual(["Beta", "Alpha"]);
    expect(document.querySelector(".chat-card__count")?.textContent).toBe("2 entries");
    expect(document.querySelectorAll(".chat-task-row")[0].querySelectorAll(".chat-card__chip")).toHaveLength(2);
  });

  it("lists open tasks by schedule up to the limit, and says all clear when there are none", async () => {
    await root.render(<ReplyText text={'<open-tasks limit="2"/>'} />);
    expect(rowTitles()).toEqual(["Delta", "Alpha"]);
    await root.render(<ReplyText text={'<task-list ids="c-missing"/>'} />);
    expect(document.querySelector(".chat-card__empty")?.textContent).toBe("All clear. Nothing open right now.");
  });

  it("loads a deck once, counts what is due and offers study only then", async () => {
    native.handlers.flashcard_decks_list = () => [{ id: "dk", name: "Spanish", description: "Verbs", createdAt: 1, updatedAt: 1 }];
    native.handlers.flashcard_cards_list = () => [
      { id: "c1", deckId: "dk", front: "a", back: "b", state: "review", dueDate: 1, intervalDays: 1, ease: 2.5, reps: 1, lapses: 0 },
      { id: "c2", deckId: "dk", front: "c", back: "d", state: "review", dueDate: 4e12, intervalDays: 9, ease: 2.5, reps: 3, lapses: 0 },
    ];
    await root.render(<CardView card={{ tag: "deck", attributes: { id: "dk", count: "3" }, inner: "" }} interactive={false} />);
    const card = document.querySelector('[data-testid="chat-card-deck"]')!;
    expect(card.textContent).toContain("3 NEW CARDS · 2 cards");
    expect(card.textContent).toContain("1 due now");
    expect([...card.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["Open deck", "Study now"]);
    expect(native.invocations("flashcard_decks_list")).toHaveLength(1);
  });

  it("names a missing note by the tag's title, else says the note is gone", async () => {
    native.handlers.notes_list = () => [];
    native.handlers.note_folders_list = () => [];
    await root.render(<ReplyText text={'<note id="n1" title="Trip"/>\n<note id="n2"/>'} />);
    expect([...document.querySelectorAll('[data-testid="chat-card-missing"]')].map((e) => e.textContent)).toEqual([
      "“Trip” is no longer available.",
      "This note is no longer available.",
    ]);
  });

  it("shows the first 14 lines of a diff until asked for all", async () => {
    const diff = ["--- a/f", "+++ b/f", ...Array.from({ length: 18 }, (_, i) => `+line ${i}`)].join("\n");
    await root.render(<ReplyText text={`<diff path="src/f.ts">\n${diff}\n</diff>`} />);
    expect(document.querySelectorAll(".chat-diff__line")).toHaveLength(14);
    expect(document.querySelector(".chat-card--diff .chat-card__meta")?.textContent).toBe("+18 −0");
    const toggle = [...document.querySelectorAll(".chat-card--diff button")].find((b) => b.textContent === "Show all 20 lines")!;
    await root.act(() => (toggle as HTMLButtonElement).click());
    expect(document.querySelectorAll(".chat-diff__line")).toHaveLength(20);
  });

  it("shows the prose before an unfinished card and a placeholder for the card", async () => {
    await root.render(<ReplyText text={'Your day:\n<recap title="Today">\n- 09:00 Standup'} />);
    expect(document.querySelector(".chat-markdown")?.textContent?.trim()).toBe("Your day:");
    expect(document.querySelector('[data-testid="chat-card-pending"]')?.textContent).toBe("Building card…");
    await root.render(<ReplyText text={'Your day:\n<recap title="Today">'} streaming />);
    expect(document.querySelector('[data-testid="chat-card-pending"]')?.textContent).toBe("Zintra is writing");
  });

  it("opens a source in the browser", async () => {
    await root.render(<ReplyText text={'<sources><source url="https://example.com/x" title="Ex"/></sources>'} />);
    expect(document.querySelector('[data-testid="chat-card-sources"] .eyebrow')?.textContent).toBe("Source");
    await root.act(() => document.querySelector<HTMLButtonElement>(".chat-source")!.click());
    expect(native.invocations("open_external")).toEqual([{ url: "https://example.com/x" }]);
  });
});
