import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearToolOutputCacheForTests, rememberToolOutput } from "../../src/assistant/engine/toolOutput";
import { MessageBubble, MessageList, StreamingBubble } from "../../src/assistant/views/MessageViews";
import { collapsedLines, StepRow } from "../../src/assistant/views/StepRow";
import { installFakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

describe("step rows", () => {
  const root = useTestRoot();
  beforeEach(() => {
    installFakeNative();
    clearToolOutputCacheForTests();
  });

  const block = () => document.querySelector('[data-testid="step-block"]')!;
  const run = (command: string, output?: string) => ({
    text: "Checking",
    tool: "run_terminal",
    args: JSON.stringify({ folder: "site", command }),
    ...(output === undefined ? {} : { output }),
  });

  it("shows a command's output as soon as the cache has it, three lines until opened", async () => {
    await root.render(<StepRow step={run("git log")} connect={false} />);
    expect(block().querySelector(".step-block__output")).toBeNull();
    await root.act(() => rememberToolOutput("git log", "a\nb\nc\nd\ne\n\n[exited with code 2]\n"));
    expect(block().querySelector(".chat-step__verdict")?.textContent).toBe("exit 2");
    expect(block().querySelectorAll(".step-block__output > div")).toHaveLength(3);
    expect(block().querySelector(".step-block__more")?.textContent).toBe("+4 more lines");
    const toggle = block().querySelector<HTMLButtonElement>(".step-block__toggle")!;
    expect(toggle.textContent).toBe("Output · 7 lines");
    await root.act(() => toggle.click());
    expect(block().querySelectorAll(".step-block__output > div")).toHaveLength(7);
  });

  it("summarises an edit as its diff and says when a command printed nothing", async () => {
    const edit = {
      text: "Editing",
      tool: "file_edit",
      args: JSON.stringify({ folder: "site", path: "src/app.ts" }),
      output: "@@ -1 +1 @@\n-old\n+new\n+more",
    };
    await root.render(<StepRow step={edit} connect={false} />);
    expect(block().querySelector(".step-block__path")?.textContent).toBe("src/app.ts");
    expect(block().querySelector(".step-block__toggle")?.textContent).toBe("Diff · +2 −1");
    expect([...block().querySelectorAll(".step-block__output > div")].map((line) => line.className)).toEqual([
      "chat-diff__line chat-diff__line--removed",
      "chat-diff__line chat-diff__line--added",
      "chat-diff__line chat-diff__line--added",
    ]);
    await root.render(<StepRow step={run("true", "  \n")} connect={false} />);
    expect(block().querySelector(".step-block__empty")?.textContent).toBe("No output");
  });

  it("collapses a diff without changes to its first lines", () => {
    expect(collapsedLines(["@@ x", " a", " b", " c"], true)).toEqual(["@@ x", " a", " b"]);
  });

  it("marks a reply good or bad locally, the same choice again clearing it", async () => {
    await root.render(<MessageBubble message={{ id: "o1", role: "zintra", text: "Hi" }} showActions live={false} />);
    const good = [...document.querySelectorAll<HTMLButtonElement>(".chat-action")].find((b) => b.textContent === "Good response")!;
    const bad = [...document.querySelectorAll<HTMLButtonElement>(".chat-action")].find((b) => b.textContent === "Bad response")!;
    await root.act(() => good.click());
    expect([good.getAttribute("aria-pressed"), bad.getAttribute("aria-pressed")]).toEqual(["true", "false"]);
    await root.act(() => bad.click());
    await root.act(() => bad.click());
    expect([good.getAttribute("aria-pressed"), bad.getAttribute("aria-pressed")]).toEqual(["false", "false"]);
  });
});

describe("the reply in flight", () => {
  const root = useTestRoot();
  beforeEach(() => {
    installFakeNative();
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  const empty = { segments: [], steps: [], activeText: null, activeTool: null };

  it("thinks aloud with a rotating phrase and the time it has taken", async () => {
    await root.render(<StreamingBubble text="" typing process={empty} />);
    const line = () => document.querySelector('[data-testid="chat-thinking"]')?.textContent;
    expect(line()).toBe("Thinking…");
    await root.act(() => void vi.advanceTimersByTime(2600));
    expect(line()).toBe("Working it through… · 2s");
  });

  it("shows the finished steps and types the one in progress", async () => {
    const steps = [
      { text: "Listed tasks", tool: "tasks_list", at: Date.now() },
      { text: "Checking the week", tool: "tasks_schedule", at: Date.now() },
    ];
    await root.render(
      <StreamingBubble text="" typing process={{ ...empty, steps, activeText: "Checking the", activeTool: "tasks_schedule" }} />,
    );
    const rows = [...document.querySelectorAll('[data-testid="chat-progress"] .chat-step')];
    expect(rows.map((row) => [row.querySelector(".chat-step__text")?.textContent, row.classList.contains("is-active")])).toEqual([
      ["Listed tasks", false],
      ["Checking the", true],
    ]);
    expect(document.querySelector('[data-testid="chat-thinking"]')).toBeNull();
  });
});

describe("the message list", () => {
  const root = useTestRoot();
  beforeEach(() => installFakeNative());

  const messages = (count: number) => Array.from({ length: count }, (_, i) => ({ id: `o${i}`, role: "zintra" as const, text: `m${i}` }));
  const list = () => document.querySelector<HTMLDivElement>('[data-testid="chat-list"]')!;
  function measure(height: number) {
    Object.defineProperty(list(), "scrollHeight", { configurable: true, value: height });
    Object.defineProperty(list(), "clientHeight", { configurable: true, value: 200 });
  }
  const render = (count: number) =>
    root.render(<MessageList messages={messages(count)} typing={false} streamingReply="" process={empty} />);
  const empty = { segments: [], steps: [], activeText: null, activeTool: null };

  it("follows new messages until the reader scrolls up, and again once they are back at the bottom", async () => {
    await render(1);
    measure(1000);
    await render(2);
    expect(list().scrollTop).toBe(1000);
    // The reader scrolls up with the wheel.
    list().dispatchEvent(new WheelEvent("wheel", { deltaY: -50 }));
    list().scrollTop = 400;
    list().dispatchEvent(new Event("scroll"));
    measure(1200);
    await render(3);
    expect(list().scrollTop).toBe(400);
    // Back within 48 px of the bottom.
    list().scrollTop = 960;
    list().dispatchEvent(new Event("scroll"));
    measure(1400);
    await render(4);
    expect(list().scrollTop).toBe(1400);
  });

  it("keeps following when the content moves without the reader", async () => {
    await render(1);
    measure(1000);
    list().scrollTop = 100;
    list().dispatchEvent(new Event("scroll"));
    await render(2);
    expect(list().scrollTop).toBe(1000);
  });
});
