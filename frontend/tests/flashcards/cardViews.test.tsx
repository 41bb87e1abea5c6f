import { describe, expect, it, vi } from "vitest";
import { generateHTML } from "@tiptap/core";
import { CardSide } from "../../src/flashcards/editor/CardSide";
import { cardExtensions } from "../../src/flashcards/editor/cardExtensions";
import { normalizeCard, type Card } from "../../src/flashcards/flashcardRecords";
import { ReviewSession } from "../../src/flashcards/views/ReviewSession";
import { DEFAULT_CONFIG } from "../../src/flashcards/scheduler";
import { useTestRoot } from "../support/render";

const HOSTILE =
  '<p>Hi<script>window.__ran = true</script><img src="x" onerror="window.__ran = true">' +
  '<a href="javascript:window.__ran=true">go</a><iframe src="https://example.test"></iframe>' +
  '<span data-latex="\\href{javascript:alert(1)}{x}" onclick="window.__ran = true">f</span></p>';

describe("a card side", () => {
  const root = useTestRoot();

  it("renders a script, handlers, frames and script links inert", async () => {
    await root.render(<CardSide html={HOSTILE} />);
    const side = document.querySelector(".card-side")!;
    expect(side.textContent).toContain("Hi");
    expect(side.querySelector("script, iframe, a, [href]")).toBeNull();
    const attributes = [...side.querySelectorAll("*")].flatMap((element) => [...element.attributes].map((attribute) => attribute.name));
    expect(attributes.filter((name) => name.startsWith("on"))).toEqual([]);
    expect(side.querySelector("img[src]")).toBeNull();
    expect((window as { __ran?: boolean }).__ran).toBeUndefined();
  });

  it("writes a formula in its stored form", () => {
    const html = generateHTML(
      {
        type: "doc",
        content: [{ type: "paragraph", content: [{ type: "math", attrs: { latex: "x^2", display: false } }] }],
      },
      cardExtensions(),
    );
    expect(html).toBe('<p><span data-latex="x^2" data-display="false" class="card-math">x^2</span></p>');
  });

  it("draws a formula that does not parse as its text after a warning sign", async () => {
    await root.render(<CardSide html={'<p><span data-latex="\\frac{1" data-display="false">\\frac{1</span></p>'} />);
    expect(document.querySelector(".card-math")!.textContent).toBe("⚠ \\frac{1");
  });
});

describe("a study session", () => {
  const root = useTestRoot();
  const card = (id: string): Card =>
    normalizeCard({ id, deckId: "d", front: `<p>front ${id}</p>`, back: `<p>back ${id}</p>`, createdAt: 1, updatedAt: 1 });
  const key = (name: string) => window.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));

  it("flips on the first number key, grades on the second, and brings an again card back", async () => {
    const persist = vi.fn();
    await root.render(
      <ReviewSession
        queue={[card("a")]}
        practice={false}
        now={Date.now()}
        configOf={() => DEFAULT_CONFIG}
        deckName={() => "Italian"}
        persist={persist}
        onEnd={() => {}}
        onEdit={() => {}}
        current={(c) => c}
      />,
    );
    await root.act(() => key("1"));
    expect(document.querySelector("[data-testid=review-card]")!.textContent).toContain("back a");
    await root.act(() => key("1"));
    expect(persist).toHaveBeenCalledTimes(1);
    expect(persist.mock.calls[0][0].state).toBe("learning");
    expect(document.querySelector("[data-testid=review-count]")!.textContent).toBe("CARD 1 OF 1");
    await root.act(() => key(" "));
    await root.act(() => key("3"));
    expect(document.querySelector("[data-testid=review-done]")!.textContent).toContain("Done — 2 reviewed.");
    expect(persist.mock.calls[1][0].history).toHaveLength(2);
  });

  it("leaves the keys alone while its tab is hidden", async () => {
    const onEnd = vi.fn();
    await root.render(
      <div hidden>
        <ReviewSession
          queue={[card("a")]}
          practice={false}
          now={Date.now()}
          configOf={() => DEFAULT_CONFIG}
          deckName={() => "Italian"}
          persist={() => {}}
          onEnd={onEnd}
          onEdit={() => {}}
          current={(c) => c}
        />
      </div>,
    );
    await root.act(() => key("1"));
    await root.act(() => key("Escape"));
    expect(document.querySelector("[data-testid=review-card]")!.textContent).toContain("front a");
    expect(onEnd).not.toHaveBeenCalled();
  });

  it("saves nothing in practice and shows no interval previews", async () => {
    const persist = vi.fn();
    await root.render(
      <ReviewSession
        queue={[card("a"), card("b")]}
        practice
        now={Date.now()}
        configOf={() => DEFAULT_CONFIG}
        deckName={() => "Italian"}
        persist={persist}
        onEnd={() => {}}
        onEdit={() => {}}
        current={(c) => c}
      />,
    );
    await root.act(() => key(" "));
    expect(document.querySelector(".grade-button__interval")).toBeNull();
    await root.act(() => key("4"));
    await root.act(() => key("2"));
    await root.act(() => key("2"));
    expect(document.querySelector("[data-testid=review-done]")!.textContent).toContain("Done — 2 practised.");
    expect(persist).not.toHaveBeenCalled();
  });
});
