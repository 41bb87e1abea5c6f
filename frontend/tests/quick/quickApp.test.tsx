import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyFormat, firstLineTitle, moduleSummary, rowTag, todoRows } from "../../src/quick/quickModules";
import { addChatReference } from "../../src/frame/referenceBus";
import QuickApp from "../../src/roots/QuickApp";
import { makeTask, type Task } from "../../src/tasks/taskRecord";
import { shareTaskSummary } from "../../src/tasks/taskSummary";
import { tasksStore } from "../../src/tasks/taskStore";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

// The quick window's microphone: opened, or missing when a test says so.
const microphone = vi.hoisted(() => ({ missing: false }));
vi.mock("../../src/voice/audioEngine", async (original) => {
  const actual = await original<typeof import("../../src/voice/audioEngine")>();
  return {
    ...actual,
    createVoiceAudio: () => ({
      start: async () => {
        if (microphone.missing) throw new actual.VoiceAudioError("deviceNotFound", "No microphone was found.");
      },
      stop: async () => {},
      push: () => {},
      flush: async () => 0,
      onChunk: () => () => {},
      onIdle: () => () => {},
    }),
  };
});

const NOW = new Date(2026, 11, 18, 10, 0).getTime(); // a Friday
const task = (overrides: Partial<Task>) => makeTask({ createdAt: 1, updatedAt: 1, ...overrides });

describe("the quick window's summaries", () => {
  it.each([
    ["no open task", [task({ status: "done" })], "all clear"],
    ["open tasks without a due moment", [task({})], "open"],
    ["an overdue one first", [task({ scheduledStart: "2026-12-17" }), task({ scheduledStart: "2026-12-18T15:30" })], "overdue"],
    ["the time of one due today", [task({ scheduledStart: "2026-12-18T15:05" }), task({ scheduledStart: "2026-12-20" })], "15:35"],
    ["the weekday of a later one", [task({ scheduledStart: "2026-12-21" })], "Mon"],
  ])("labels Today with %s", (_case, tasks, label) => {
    expect(moduleSummary(tasks, NOW).todayLabel).toBe(label);
  });

  it("lists overdue first, then by due moment, undated newest first, then the latest task done today", () => {
    const rows = todoRows(
      [
        task({ id: "undated-old", createdAt: 1 }),
        task({ id: "later", scheduledStart: "2026-12-22" }),
        task({ id: "done-yesterday", status: "done", updatedAt: NOW - 86_400_000 }),
        task({ id: "soon", scheduledStart: "2026-12-18T12:00" }),
        task({ id: "undated-new", createdAt: 5 }),
        task({ id: "done-early", status: "done", updatedAt: NOW - 3_600_000 }),
        task({ id: "overdue", scheduledStart: "2026-12-16" }),
        task({ id: "done-late", status: "done", updatedAt: NOW - 60_000 }),
      ],
      NOW,
    );
    expect(rows.map((row) => row.id)).toEqual(["overdue", "soon", "later", "undated-new", "undated-old", "done-late"]);
  });

  it.each([
    [{ status: "done" as const, scheduledStart: "2026-12-10" }, { text: "DONE" }],
    [{ scheduledStart: "2026-12-17" }, { text: "OVERDUE", warning: true }],
    [{ scheduledStart: "2026-12-18" }, { text: "TODAY" }],
    [{ scheduledStart: "2026-12-19" }, { text: "SAT" }],
    [{ scheduledStart: "2026-12-19T09:00" }, { text: "SAT" }],
    [{}, null],
  ])("tags %o as %o", (overrides, tag) => {
    expect(rowTag(task(overrides), NOW)).toEqual(tag);
  });

  it("titles the scratchpad from the first line that says something", () => {
    expect(firstLineTitle("\n  \n## > - Groceries\nmilk")).toBe("Groceries");
    expect(firstLineTitle("x".repeat(70))).toBe(`${"x".repeat(60)}…`);
    expect(firstLineTitle("# \n---")).toBe("");
  });

  it.each([
    ["bold", "see it now", 4, 6, "see **it** now", 10],
    ["bold", "ab", 1, 1, "a**bold**b", 9],
    ["italic", "ab", 2, 2, "ab*italic*", 10],
    ["bulleted", "one\ntwo", 0, 7, "- one\n- two", 11],
    ["bulleted", "", 0, 0, "- ", 2],
  ] as const)("formats %s over %j", (format, body, start, end, result, caret) => {
    expect(applyFormat(body, start, end, format)).toEqual({ body: result, caret });
  });
});

describe("the quick window", () => {
  const root = useTestRoot();
  let fake: FakeNative;

  const shown = (mode: string) => root.act(() => fake.event("zintra://quick-shown", { passive: mode === "voice", mode }));
  const voiceStatus = (kind: string) => root.act(() => fake.event("zintra://voice-capture-status", { kind, message: "" }));
  const escape = () => root.act(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    fake = installFakeNative("quick");
    localStorage.clear();
    const nothing = () => null;
    const empty = () => [];
    Object.assign(fake.handlers, {
      quick_hide: nothing,
      quick_set_hit_regions: nothing,
      focus_main: nothing,
      voice_stop_session: nothing,
      dictation_get_status: () => ({ phase: "idle" }),
      dictation_cancel: nothing,
      dictation_hide: nothing,
      voice_get_status: () => ({ ready: true, running: false, phase: "idle", message: "", shortcut: "" }),
      conversations_list: empty,
      tasks_list: empty,
      notes_list: empty,
      note_folders_list: empty,
      note_save: (args: { note: unknown }) => args.note,
      note_files_sync: nothing,
    });
    microphone.missing = false;
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("shows only the voice overlay in voice mode, and hides 1.4 s after the session settles", async () => {
    await root.render(<QuickApp />);
    await shown("voice");
    expect(document.querySelector("[data-testid=voice-overlay]")).not.toBeNull();
    expect(document.querySelector("textarea")).toBeNull();
    expect(localStorage.getItem("zintra.quickExpanded")).toBe("true");
    await voiceStatus("listening");
    await voiceStatus("idle");
    await root.act(() => vi.advanceTimersByTime(1_300));
    expect(fake.invocations("quick_hide")).toHaveLength(0);
    await root.act(() => vi.advanceTimersByTime(100));
    expect(fake.invocations("quick_hide")).toHaveLength(1);
  });

  it("keeps the missing microphone's card after the session ended, and hides once it is dismissed", async () => {
    microphone.missing = true;
    await root.render(<QuickApp />);
    await shown("voice");
    await voiceStatus("connecting");
    expect(fake.invocations("voice_stop_session")).toHaveLength(1);
    await voiceStatus("idle");
    await root.act(() => vi.advanceTimersByTime(5_000));
    expect(fake.invocations("quick_hide")).toHaveLength(0);
    const card = document.querySelector("[data-testid=voice-mic-error]")!;
    expect(card.textContent).toContain("Zintra could not find a microphone.");
    const dismiss = [...card.querySelectorAll("button")].find((b) => b.textContent === "Dismiss")!;
    await root.act(() => dismiss.click());
    expect(document.querySelector("[data-testid=voice-mic-error]")).toBeNull();
    await root.act(() => vi.advanceTimersByTime(1_400));
    expect(fake.invocations("quick_hide")).toHaveLength(1);
  });

  it("counts as shown when its page loads with the window already on screen, for voice when a session runs", async () => {
    await root.render(<QuickApp />);
    expect(localStorage.getItem("zintra.quickExpanded")).toBe("true");
    expect(document.querySelector("[data-testid=quick-chat]")).not.toBeNull();
    await voiceStatus("connecting");
    expect(document.querySelector("[data-testid=voice-overlay]")).not.toBeNull();
  });

  it("draws no prompt while it has never been shown, and the active conversation's messages with its first show", async () => {
    const conversation = {
      id: "c-keys",
      title: "Keys",
      createdAt: 1,
      updatedAt: 2,
      messages: [
        { id: "u-1", role: "user", text: "Where are my keys?" },
        { id: "a-1", role: "assistant", text: "In the blue drawer." },
      ],
    };
    fake.handlers.conversations_list = () => [conversation];
    localStorage.setItem("zintra.activeConversationId", conversation.id);
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    try {
      await root.render(<QuickApp />);
      // What the hidden page loads ahead for the conversation has loaded.
      await import("../../src/assistant/views/MessageViews");
      await root.act(() => settle(20));
      expect(document.querySelector("[data-testid=root-QuickApp]")?.childElementCount).toBe(0);
      // Every state of the chat's body the show goes through draws the messages.
      const drawn: boolean[] = [];
      const observer = new MutationObserver(() => {
        const body = document.querySelector(".quick-body");
        if (body) drawn.push(body.querySelector("[data-testid=chat-list]") !== null);
      });
      observer.observe(document.body, { childList: true, subtree: true });
      await shown("prompt");
      observer.disconnect();
      expect(drawn.length).toBeGreaterThan(0);
      expect(drawn.every(Boolean)).toBe(true);
      expect(document.querySelector("[data-testid=chat-list]")?.textContent).toContain("In the blue drawer.");
      // Voice still takes the window over from the prompt.
      await shown("voice");
      expect(document.querySelector("[data-testid=voice-overlay]")).not.toBeNull();
    } finally {
      Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    }
  });

  it("shows the dictation's pill alone without drawing the prompt, and over the prompt when the prompt is shown", async () => {
    const dictation = (phase: string) => root.act(() => fake.event("zintra://dictation-state", { phase, locked: false }));
    const setVisibility = (value: string) => {
      Object.defineProperty(document, "visibilityState", { value, configurable: true });
      return root.act(() => document.dispatchEvent(new Event("visibilitychange")));
    };
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    try {
      await root.render(<QuickApp />);
      await shown("prompt");
      await root.act(() => fake.event("zintra://quick-hidden", null));
      await shown("dictation");
      await setVisibility("visible");
      await dictation("recording");
      const quickRoot = document.querySelector("[data-testid=root-QuickApp]")!;
      expect(quickRoot.getAttribute("data-mode")).toBe("dictation");
      expect(
        quickRoot.querySelector(":scope > .dictation-root:not(.dictation-root--over) [data-testid=dictation-recording]"),
      ).not.toBeNull();
      expect(document.querySelector("[data-testid=quick-chat]")).toBeNull();
      expect(localStorage.getItem("zintra.quickExpanded")).not.toBe("true");
      await escape();
      expect(fake.invocations("dictation_cancel").filter(({ message }) => message === null)).toHaveLength(1);
      expect(fake.invocations("quick_hide")).toHaveLength(0);

      // The prompt opened over the pill draws its chat, with the pill at its foot.
      await shown("prompt");
      expect(document.querySelector("[data-testid=quick-chat]")).not.toBeNull();
      expect(document.querySelector(".dictation-root--over [data-testid=dictation-recording]")).not.toBeNull();
    } finally {
      Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    }
  });

  it("draws no prompt for a pill whose window was shown before any show was heard", async () => {
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    const height = window.innerHeight;
    try {
      await root.render(<QuickApp />);
      Object.defineProperty(window, "innerHeight", { value: 52, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
      await root.act(() => document.dispatchEvent(new Event("visibilitychange")));
      await shown("dictation");
      await root.act(() => fake.event("zintra://quick-hidden", null));
      expect(document.querySelector("[data-testid=quick-chat]")).toBeNull();
    } finally {
      Object.defineProperty(window, "innerHeight", { value: height, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    }
  });

  it("lists no tasks of its own: counts the main window's from the first show on, and again after another device's change", async () => {
    // The main window's side, in the same page here: the shell relays the events between the two.
    const stopSharing = shareTaskSummary(() => () => {});
    let listed = [task({ id: "a" }), task({ id: "b" }), task({ id: "c", status: "done" })];
    fake.handlers.tasks_list = () => listed;
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    const strip = () => document.querySelector("[data-testid=quick-todos]")?.textContent;
    try {
      await root.render(<QuickApp />);
      await root.act(() => settle(20));
      expect(fake.invocations("tasks_list")).toHaveLength(0);
      await shown("prompt");
      await root.act(() => settle(20));
      // One list, the main window's: its store is not live here, so it lists for the summary.
      // The quick window keeps no store of the tasks live for its strip.
      expect(fake.invocations("tasks_list")).toHaveLength(1);
      expect(tasksStore.live()).toBeNull();
      expect(strip()).toBe("2 to-dos");
      listed = [...listed, task({ id: "d" })];
      await root.act(() => fake.event("zintra://workspace-changed", { collection: "tasks", objectId: "d", op: "upsert" }));
      await root.act(() => settle(20));
      expect(fake.invocations("tasks_list")).toHaveLength(2);
      expect(strip()).toBe("3 to-dos");
    } finally {
      stopSharing();
      Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    }
  });

  it("stops an active voice session on Escape without hiding, and hides otherwise", async () => {
    await root.render(<QuickApp />);
    await shown("voice");
    await voiceStatus("listening");
    await escape();
    expect(fake.invocations("voice_stop_session").length).toBeGreaterThan(0);
    expect(fake.invocations("quick_hide")).toHaveLength(0);
    await shown("prompt");
    await escape();
    expect(fake.invocations("quick_hide")).toHaveLength(1);
  });

  it("hides itself and raises the main window for a page asked for from inside it", async () => {
    await root.render(<QuickApp />);
    await shown("prompt");
    const today = [...document.querySelectorAll("button")].find((b) => b.textContent?.startsWith("Today · "))!;
    expect(today.textContent).toBe("Today · all clear");
    await root.act(() => today.click());
    expect(fake.invocations("quick_hide")).toHaveLength(1);
    expect(fake.invocations("focus_main")).toHaveLength(1);
  });

  it("sends a question with the references waiting in the draft, and clears them", async () => {
    fake.handlers.conversation_save = () => null;
    fake.handlers.chat_stream = () => "stream-1";
    await root.render(<QuickApp />);
    await shown("prompt");
    await root.act(() => addChatReference({ type: "task", id: "t1", label: "Buy milk" }));
    expect(document.querySelector(".chat-composer__chips")?.textContent).toContain("Buy milk");
    const input = document.querySelector<HTMLTextAreaElement>("[data-testid=quick-input]")!;
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    await root.act(() => {
      setter.call(input, "  When is it due?  ");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await root.act(() => document.querySelector<HTMLButtonElement>("[data-testid=quick-send]")!.click());
    const saved = fake.invocations("conversation_save")[0].conversation as { messages: { text: string }[] };
    expect(saved.messages[0].text).toBe('<ref type="task" id="t1"/>\nWhen is it due?');
    expect(document.querySelector(".chat-composer__chips")).toBeNull();
    expect(input.value).toBe("");
  });

  it("focuses the chat's input once the shown window has drawn", async () => {
    await root.render(<QuickApp />);
    document.querySelector<HTMLTextAreaElement>("[data-testid=quick-input]")!.blur();
    await shown("prompt");
    await root.act(() => vi.advanceTimersByTime(100));
    expect(document.activeElement?.getAttribute("data-testid")).toBe("quick-input");
  });

  it("saves the scratchpad as exactly one note however often it changes", async () => {
    await root.render(<QuickApp />);
    await shown("prompt");
    await root.act(() => document.querySelector<HTMLButtonElement>("[data-testid=quick-notes]")!.click());
    const body = document.querySelector<HTMLTextAreaElement>("[data-testid=quick-scratch-body]")!;
    expect(document.activeElement).toBe(body);
    // Opened before the shown window drew its first frames: the chat's focus on show must not follow.
    await root.act(() => vi.advanceTimersByTime(100));
    expect(document.activeElement).toBe(body);
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
    for (const text of ["S", "Sh", "Shopping\nmilk", "Shopping\nmilk\neggs"]) {
      await root.act(() => {
        setter.call(body, text);
        body.dispatchEvent(new Event("input", { bubbles: true }));
      });
    }
    expect(document.querySelector("[data-testid=quick-notes-view]")?.textContent).toContain("SAVING…");
    await root.act(() => vi.advanceTimersByTime(2_000));
    const saved = fake.invocations("note_save").map((args) => args.note as { id: string; title: string; body: string });
    expect(new Set(saved.map((note) => note.id)).size).toBe(1);
    expect(saved.at(-1)).toMatchObject({ title: "Shopping", body: "Shopping\nmilk\neggs" });
    expect(document.querySelector("[data-testid=quick-notes-view]")?.textContent).toContain("SAVED");
  });
});
