import { useRef } from "react";
import { describe, expect, it } from "vitest";
import { useStickToBottom } from "../../src/assistant/views/stickToBottom";
import { useTestRoot } from "../support/render";

/** A list whose heights the test sets, since the test document lays nothing out. */
function List({ length, keepDistance }: { length: number; keepDistance: boolean }) {
  const scroller = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  useStickToBottom(scroller, content, 32, [length], keepDistance);
  return (
    <div data-testid="list" ref={scroller}>
      <div ref={content} />
    </div>
  );
}

describe("a message list the reader scrolled up in", () => {
  const root = useTestRoot();

  async function scrolledUpThenGrown(keepDistance: boolean): Promise<number> {
    await root.render(<List length={1} keepDistance={keepDistance} />);
    const list = document.querySelector<HTMLDivElement>('[data-testid="list"]')!;
    let height = 1000;
    Object.defineProperty(list, "scrollHeight", { get: () => height });
    Object.defineProperty(list, "clientHeight", { get: () => 200 });
    list.dispatchEvent(new WheelEvent("wheel", { deltaY: -40 }));
    list.scrollTop = 500;
    list.dispatchEvent(new Event("scroll"));
    height = 1400;
    await root.render(<List length={2} keepDistance={keepDistance} />);
    return list.scrollTop;
  }

  it.each([
    [true, 900],
    [false, 500],
  ])("keeping its distance from the bottom (%s) stays at %i as the reply grows", async (keepDistance, scrollTop) => {
    expect(await scrolledUpThenGrown(keepDistance)).toBe(scrollTop);
  });
});
