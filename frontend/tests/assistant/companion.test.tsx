import { useCallback, useState, type ReactNode } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import ReactMarkdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createReplySplitter, splitReply } from "../../src/assistant/cards/cardTags";
import { fadeCharacters } from "../../src/assistant/views/fadeCharacters";
import { markdownBlocks } from "../../src/assistant/views/markdownBlocks";
import { MarkdownPart, ReplyText } from "../../src/assistant/views/ReplyText";
import { addChatReference } from "../../src/frame/referenceBus";
import CompanionPage from "../../src/assistant/views/CompanionPage";
import type { PageProps } from "../../src/frame/pageTypes";
import { tabAttention } from "../../src/frame/overlays";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

describe("splitting a growing reply", () => {
  it("gives the same parts as a whole split at every length", () => {
    const reply = 'Sure.\n<task id="t1"/>\nThen <choices question="Which?">\n- A\n- B\n</choices>\nand <tip title="x">done</tip> end';
    const split = createReplySplitter();
    for (let length = 0; length <= reply.length; length += 1)
      expect(split(reply.slice(0, length))).toEqual(splitReply(reply.slice(0, length)));
    expect(split("other text")).toEqual(splitReply("other text"));
  });
});

describe("rendering a growing reply block by block", () => {
  const link = ({ href, children }: { href?: string; children?: ReactNode }) => (
    <a href={href} rel="noreferrer">
      {children}
    </a>
  );
  const whole = (text: string, fade: boolean) =>
    renderToStaticMarkup(
      <div className="chat-markdown">
        <ReactMarkdown remarkPlugins={[remarkGfm]} rehypePlugins={fade ? [fadeCharacters] : undefined} skipHtml components={{ a: link }}>
          {text}
        </ReactMarkdown>
      </div>,
    );

  it("shows at every length around a line start what the whole text rendered at once shows", () => {
    const reply = [
      "Here is **the plan**, with a [link](https://example.com) and `code`.\n- one\n- two\n\n",
      "- three after a gap\n\n  indented more of three\n\n",
      "1. first\n\n2) second\n\n",
      "```js\nconst a = 1;\n\nnot a block\n```\n\n",
      "~~~~\n~~~\n\nstill code\n~~~~\n\n",
      "> quoted\n\n> again\n\n",
      "| x | y |\n|---|---|\n| 1 | 2 |\n\n",
      "    indented code\n\n    more code\n\n",
      "Heading\n===\n\n* * *\n\n***\n\nend ~~struck~~ www.example.com",
    ].join("");
    // Cuts fall at line starts, so the lengths that can tell are the few around each.
    const lengths = new Set([reply.length]);
    for (let index = reply.indexOf("\n"); index !== -1; index = reply.indexOf("\n", index + 1))
      for (let length = index - 1; length <= index + 4; length += 1) lengths.add(Math.min(length, reply.length));
    for (const length of lengths) {
      const text = reply.slice(0, length);
      expect(renderToStaticMarkup(<MarkdownPart text={text} />), text).toBe(whole(text, false));
    }
    expect(renderToStaticMarkup(<MarkdownPart text={reply} fade />)).toBe(whole(reply, true));
  });

  it("cuts only between blocks that cannot affect each other", () => {
    const cases: [string, string[]][] = [
      ["One.\n- a\n- b\n\nTwo.\n\n\n# Three", ["One.\n- a\n- b\n\n", "Two.\n\n\n", "# Three"]],
      ["- a\n\n- b\n\n  more\n\nafter", ["- a\n\n- b\n\n  more\n\n", "after"]],
      ["```\nx\n\ny\n```\n\nz", ["```\nx\n\ny\n```\n\n", "z"]],
      ["See [a].\n\nNext\n\n[a]: https://example.com", ["See [a].\n\nNext\n\n[a]: https://example.com"]],
      ["Note[^1].\n\nNext\n\n[^1]: the note", ["Note[^1].\n\nNext\n\n[^1]: the note"]],
      ["<pre>\n\nx\n</pre>\n\ny", ["<pre>\n\nx\n</pre>\n\ny"]],
    ];
    for (const [text, blocks] of cases) expect(markdownBlocks(text), text).toEqual(blocks);
  });
});

describe("reply text", () => {
  const root = useTestRoot();
  let native: FakeNative;
  beforeEach(() => {
    native = installFakeNative();
    native.handlers.open_external = () => null;
  });

  it("renders no raw HTML, drops unsafe link targets and opens web links through the shell", async () => {
    await root.render(<ReplyText text={'Hi <img src=x onerror="alert(1)"> [bad](javascript:alert(1)) [site](https://example.com)'} />);
    const container = document.querySelector(".chat-reply")!;
    expect(container.querySelector("img")).toBeNull();
    const links = [...container.querySelectorAll("a")];
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["", "https://example.com"]);
    await root.act(() => links[1].click());
    await root.act(() => links[0].click());
    expect(native.invocations("open_external")).toEqual([{ url: "https://example.com" }]);
  });
});

describe("the reply in flight", () => {
  const root = useTestRoot();
  const characters = () => [...document.querySelectorAll(".chat-char")];
  const reducedMotion = (reduce: boolean) => vi.stubGlobal("matchMedia", (query: string) => ({ matches: reduce, media: query }));
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("fades in each new character of its prose, keeps shown ones, and leaves code whole", async () => {
    reducedMotion(false);
    const errors = vi.spyOn(console, "error");
    await root.render(<ReplyText text="Hel" streaming />);
    const first = characters()[0];
    await root.render(<ReplyText text={"Hello **there** `a b`\n\n| x | y |\n|---|---|\n| 1 | 2 |"} streaming />);
    expect(
      characters()
        .map((c) => c.textContent)
        .join(""),
    ).toBe("Hellotherexy12");
    expect(characters()[0]).toBe(first);
    expect(document.querySelector(".chat-markdown code")!.innerHTML).toBe("a b");
    expect(errors).not.toHaveBeenCalled();
  });

  it("shows whole text once stored and when motion is reduced", async () => {
    reducedMotion(true);
    await root.render(<ReplyText text="Hello" streaming />);
    expect(characters()).toEqual([]);
    reducedMotion(false);
    await root.render(<ReplyText text="Hello" />);
    expect(characters()).toEqual([]);
  });
});

describe("the companion page", () => {
  const root = useTestRoot();
  let native: FakeNative;
  let saved: Record<string, unknown>[];
  let streamId = 0;

  const props: PageProps = {
    kind: "companion",
    tabId: "tab-1",
    context: {},
    updateContext: () => {},
    setTitle: () => {},
    consumeSeed: () => {},
  };

  /** The tab's entry as the workspace keeps it: the page reports its conversation into it. */
  let entry: { context: Record<string, string>; visit(context: Record<string, string>): void };
  function CompanionTab(overrides: Partial<PageProps>) {
    const [context, setContext] = useState<Record<string, string>>(overrides.context ?? {});
    entry = { context, visit: setContext };
    const updateContext = useCallback(
      (patch: Record<string, string | undefined>) =>
        setContext((current) => {
          const next: Record<string, string> = {};
          for (const [key, value] of Object.entries({ ...current, ...patch })) if (value !== undefined) next[key] = value;
          return next;
        }),
      [],
    );
    return <CompanionPage {...props} {...overrides} context={context} updateContext={updateContext} />;
  }

  beforeEach(() => {
    localStorage.clear();
    native = installFakeNative();
    saved = [];
    native.handlers.conversations_list = () => saved;
    native.handlers.conversation_save = ({ conversation }) => {
      saved = [conversation as Record<string, unknown>, ...saved.filter((c) => c.id !== (conversation as { id: string }).id)];
      return null;
    };
    native.handlers.chat_stream = () => `s${++streamId}`;
    native.handlers.chat_stop = () => null;
    native.handlers.user_profile_revise = () => null;
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  });
  afterEach(() => vi.useRealTimers());

  async function typeAndSend(text: string) {
    const input = document.querySelector<HTMLTextAreaElement>('[data-testid="chat-input"]')!;
    await root.act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!;
      setter.call(input, text);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-send"]')!.click());
    await settle(30);
  }

  it("streams a reply, stores it and titles the conversation", async () => {
    await root.render(<CompanionTab />);
    await typeAndSend("What is on today?");
    const id = `s${streamId}`;
    expect(native.invocations("chat_stream")[0].history).toEqual([{ role: "user", content: "What is on today?" }]);
    await root.act(() => {
      native.event("zintra://chat-stream", { id, kind: "delta", text: "Two **things**." });
      native.event("zintra://chat-stream", { id, kind: "done" });
    });
    await root.act(() => void vi.runAllTimers());
    await settle(30);
    expect(document.querySelector('[data-testid="chat-message-zintra"] strong')?.textContent).toBe("things");
    const stored = saved[0] as { title: string; messages: { role: string; text: string }[] };
    expect(stored.title).toBe("What is on today?");
    expect(stored.messages.map((m) => [m.role, m.text])).toEqual([
      ["user", "What is on today?"],
      ["zintra", "Two **things**."],
    ]);
    // The reply finished while the page was out of sight: its tab is flagged until the page goes.
    expect(tabAttention.get().has("tab-1")).toBe(true);
    root.remount();
    expect(tabAttention.get().has("tab-1")).toBe(false);
  });

  it("a message sent while the one before waits for the reads of its turn stays in the composer and starts no turn", async () => {
    // No frame comes, so the first message waits for its reads alone.
    const frames = window.requestAnimationFrame;
    window.requestAnimationFrame = () => 0;
    let answerTasks!: (tasks: unknown[]) => void;
    native.handlers.tasks_list = () => new Promise((resolve) => (answerTasks = resolve));
    try {
      await root.render(<CompanionTab />);
      await typeAndSend("First");
      await typeAndSend("Second");
      expect(document.querySelector<HTMLTextAreaElement>('[data-testid="chat-input"]')!.value).toBe("Second");
      expect(native.invocations("chat_stream")).toEqual([]);
      await root.act(() => answerTasks([]));
      await settle(30);
      expect(native.invocations("chat_stream").map((args) => args.history)).toEqual([[{ role: "user", content: "First" }]]);
      await root.act(() => native.event("zintra://chat-stream", { id: `s${streamId}`, kind: "done" }));
      await root.act(() => void vi.runAllTimers());
    } finally {
      window.requestAnimationFrame = frames;
    }
  });

  it("posts a turn's request within the click of Send when every store the turn reads is live", async () => {
    native.handlers.tasks_list = () => [];
    native.handlers.notes_list = () => [];
    native.handlers.note_folders_list = () => [];
    native.handlers.habits_list = () => [];
    native.handlers.finance_load = () => ({});
    await root.render(<CompanionTab />);
    await settle(30);
    const input = document.querySelector<HTMLTextAreaElement>('[data-testid="chat-input"]')!;
    await root.act(() => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(input, "Now");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    let postedInClick: unknown[] = [];
    await root.act(() => {
      document.querySelector<HTMLButtonElement>('[data-testid="chat-send"]')!.click();
      postedInClick = native.invocations("chat_stream").map((args) => args.history);
    });
    expect(postedInClick).toEqual([[{ role: "user", content: "Now" }]]);
    await settle(30);
    await root.act(() => native.event("zintra://chat-stream", { id: `s${streamId}`, kind: "done" }));
    await root.act(() => void vi.runAllTimers());
  });

  it("stop takes the question back into the composer and late events change nothing", async () => {
    await root.render(<CompanionTab />);
    await typeAndSend("Write me an essay");
    const id = `s${streamId}`;
    await root.act(() => native.event("zintra://chat-stream", { id, kind: "delta", text: "Once upon" }));
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-stop"]')!.click());
    expect(native.invocations("chat_stop")).toEqual([{ streamId: id }]);
    expect(document.querySelector<HTMLTextAreaElement>('[data-testid="chat-input"]')!.value).toBe("Write me an essay");
    await root.act(() => {
      native.event("zintra://chat-stream", { id, kind: "delta", text: " a time" });
      native.event("zintra://chat-stream", { id, kind: "done" });
    });
    await root.act(() => void vi.runAllTimers());
    expect(document.querySelector('[data-testid="chat-message-zintra"]')).toBeNull();
    expect((saved[0] as { messages: unknown[] }).messages).toEqual([]);
  });

  it("a stopped message gives back its typed text and its reference chips, not the reference lines", async () => {
    native.handlers.focus_main = () => null;
    await root.render(<CompanionTab />);
    await root.act(() => addChatReference({ type: "task", id: "t1", label: "Buy milk" }));
    const chips = () => [...document.querySelectorAll(".chat-composer__chips .chat-chip")].map((chip) => chip.firstChild?.textContent);
    expect(chips()).toEqual(["Buy milk"]);
    await typeAndSend("When is this due?");
    expect(chips()).toEqual([]);
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-stop"]')!.click());
    expect(document.querySelector<HTMLTextAreaElement>('[data-testid="chat-input"]')!.value).toBe("When is this due?");
    expect(chips()).toEqual(["Buy milk"]);
  });

  it("finds a conversation by a message in the history and switches to it", async () => {
    const message = (id: string, role: string, text: string) => ({ id, role, text });
    saved = [
      { id: "c-1", title: "Groceries", createdAt: 1, updatedAt: 2, messages: [message("u-1", "user", "Need oat milk")] },
      { id: "c-2", title: "Trip", createdAt: 1, updatedAt: 3, pinned: true, messages: [message("u-2", "user", "Book the train")] },
    ];
    await root.render(<CompanionTab />);
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-history-toggle"]')!.click());
    const sections = () => [...document.querySelectorAll(".chat-history h2")].map((h) => h.textContent);
    expect(sections()).toEqual(["Pinned", "Recents"]);
    const search = document.querySelector<HTMLInputElement>(".chat-history__search")!;
    await root.act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(search, "OAT");
      search.dispatchEvent(new Event("input", { bubbles: true }));
    });
    const rows = [...document.querySelectorAll<HTMLButtonElement>(".chat-history__choose")];
    expect(rows.map((row) => row.querySelector(".chat-history__title")!.textContent)).toEqual(["Groceries"]);
    await root.act(() => rows[0].click());
    expect(document.querySelector('[data-testid="chat-history"]')).toBeNull();
    expect(document.querySelector('[data-testid="chat-title"]')!.textContent).toBe("Groceries");
    expect(document.querySelector('[data-testid="chat-message-user"]')!.textContent).toBe("Need oat milk");
    expect(localStorage.getItem("zintra.activeConversationId")).toBe("c-1");
  });

  it("closes the history on a press outside it, and its toggle still toggles", async () => {
    await root.render(<CompanionTab />);
    const toggle = document.querySelector<HTMLButtonElement>('[data-testid="chat-history-toggle"]')!;
    const panel = () => document.querySelector('[data-testid="chat-history"]');
    const press = (target: Element) => target.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await root.act(() => toggle.click());
    await root.act(() => press(panel()!.querySelector("input")!));
    expect(panel()).not.toBeNull();
    await root.act(() => press(document.querySelector('[data-testid="chat-input"]')!));
    expect(panel()).toBeNull();
    await root.act(() => toggle.click());
    await root.act(() => {
      press(toggle);
      toggle.click();
    });
    expect(panel()).toBeNull();
  });

  it("sends a seed as a new conversation and remembers it for the tab", async () => {
    const consumeSeed = vi.fn();
    await root.render(<CompanionTab seed="Plan my week" consumeSeed={consumeSeed} />);
    await settle(30);
    expect(consumeSeed).toHaveBeenCalledTimes(1);
    expect(native.invocations("chat_stream")[0].history).toEqual([{ role: "user", content: "Plan my week" }]);
    const id = (saved[0] as { id: string }).id;
    expect(localStorage.getItem("zintra.chat.tab.tab-1")).toBe(id);
  });

  describe("in a tab that owns its conversation", () => {
    const title = () => document.querySelector('[data-testid="chat-title"]')!.textContent;
    const announced = () => native.posted.filter((m) => m.kind === "emit" && m.event === "zintra://active-conversation-changed");
    beforeEach(() => {
      saved = [
        { id: "c-1", title: "First", createdAt: 1, updatedAt: 2, messages: [] },
        { id: "c-2", title: "Second", createdAt: 1, updatedAt: 3, messages: [] },
      ];
    });

    it("shows the entry's conversation, reports a switch into the entry and leaves other windows alone", async () => {
      await root.render(<CompanionTab context={{ conversationId: "c-2" }} />);
      await settle(30);
      expect(title()).toBe("Second");
      await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-history-toggle"]')!.click());
      const first = [...document.querySelectorAll<HTMLButtonElement>(".chat-history__choose")].find((row) =>
        row.textContent?.includes("First"),
      )!;
      await root.act(() => first.click());
      expect(title()).toBe("First");
      expect(entry.context).toEqual({ conversationId: "c-1" });
      expect(localStorage.getItem("zintra.chat.tab.tab-1")).toBe("c-1");
      expect(localStorage.getItem("zintra.activeConversationId")).toBe("c-1");
      expect(announced()).toEqual([]);
      // Another window's choice does not move a tab that owns its conversation.
      await root.act(() => native.event("zintra://active-conversation-changed", { id: "c-2", sourceId: "elsewhere" }));
      expect(title()).toBe("First");
    });

    it("a later visit without a conversation shows the one last chosen in any window", async () => {
      await root.render(<CompanionTab context={{ conversationId: "c-1" }} />);
      await settle(30);
      // A notice's "Open chat" chose the second conversation, then sent the window to the chat.
      localStorage.setItem("zintra.activeConversationId", "c-2");
      await root.act(() => entry.visit({}));
      await settle(10);
      expect(title()).toBe("Second");
      expect(entry.context).toEqual({ conversationId: "c-2" });
    });

    it("a seed that comes with a later visit starts its own conversation", async () => {
      const consumeSeed = vi.fn();
      await root.render(<CompanionTab context={{ conversationId: "c-1" }} consumeSeed={consumeSeed} />);
      await settle(30);
      await root.render(<CompanionTab seed="Plan my week" consumeSeed={consumeSeed} />);
      await settle(30);
      expect(consumeSeed).toHaveBeenCalledTimes(1);
      expect(title()).toBe("Plan my week");
      expect(entry.context.conversationId).toBe((saved[0] as { id: string }).id);
    });

    it("a new conversation is reported into the entry", async () => {
      await root.render(<CompanionTab />);
      await typeAndSend("Hello there");
      const id = (saved[0] as { id: string }).id;
      expect(entry.context).toEqual({ conversationId: id });
      expect(title()).toBe("Hello there");
    });
  });

  it("shows the tab's own conversation again", async () => {
    saved = [
      { id: "c-1", title: "First", createdAt: 1, updatedAt: 2, messages: [] },
      { id: "c-2", title: "Second", createdAt: 1, updatedAt: 3, messages: [] },
    ];
    localStorage.setItem("zintra.chat.tab.tab-1", "c-1");
    await root.render(<CompanionTab />);
    await settle(30);
    expect(document.querySelector('[data-testid="chat-title"]')!.textContent).toBe("First");
  });
});
