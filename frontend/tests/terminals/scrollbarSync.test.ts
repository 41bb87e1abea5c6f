import { afterEach, beforeEach, describe, expect, it } from "vitest";
import "../support/emulatorPage";
import { acquireSession, disposeSessions, type TerminalSession } from "../../src/terminals/terminalSession";
import { installFakeNative } from "../support/fakeNative";

// The test document lays nothing out: here every character is 8 px wide and 16 px high,
// so that the emulator has a size to give its scrollbar.
const offsetWidth = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "offsetWidth")!;
const offsetHeight = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "offsetHeight")!;

const lines = (count: number, from = 0) => Array.from({ length: count }, (_, i) => `line ${from + i}\r\n`).join("");
const px = (value: string) => Number.parseFloat(value || "0");

describe("a pane's scrollbar during a flood", () => {
  let session: TerminalSession;
  let scrollbar: HTMLElement;
  let slider: HTMLElement;
  let changes: MutationObserver;

  beforeEach(() => {
    const fake = installFakeNative();
    fake.handlers.terminal_close = () => null;
    Object.defineProperty(HTMLElement.prototype, "offsetWidth", {
      configurable: true,
      get(this: HTMLElement) {
        return 8 * (this.textContent?.length ?? 0);
      },
    });
    Object.defineProperty(HTMLElement.prototype, "offsetHeight", { configurable: true, get: () => 16 });
    session = acquireSession("p1", "");
    session.attach(document.body.appendChild(document.createElement("div")), {});
    scrollbar = session.element.querySelector<HTMLElement>(".xterm-scrollable-element > .scrollbar.vertical")!;
    slider = scrollbar.querySelector<HTMLElement>(".slider")!;
    changes = new MutationObserver(() => {});
    changes.observe(scrollbar, { attributes: true, subtree: true });
  });
  afterEach(() => {
    changes.disconnect();
    disposeSessions(["p1"]);
    Object.defineProperty(HTMLElement.prototype, "offsetWidth", offsetWidth);
    Object.defineProperty(HTMLElement.prototype, "offsetHeight", offsetHeight);
  });

  // Resolves with the scrollbar's changes made while the emulator parsed `text`.
  const changesWhileParsing = (text: string) =>
    new Promise<number>((resolve) => {
      changes.takeRecords();
      session.term.write(text, () => resolve(changes.takeRecords().length));
    });
  const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
  // Where the slider ends, as a share of its track: 1 at the end of the output.
  const sliderEnd = () => (px(slider.style.top) + px(slider.style.height)) / px(scrollbar.style.height);

  it("is left alone while the output is parsed, however many lines scroll, and shows the end of the output at the next frame", async () => {
    const { term } = session;
    for (const [count, what] of [
      [600, "lines that fill the scrollback"],
      [30, "a few more"],
      [6000, "more than it keeps"],
    ] as const) {
      const start = term.buffer.active.length;
      expect(await changesWhileParsing(lines(count, start)), what).toBe(0);
      await nextFrame();
      expect(px(slider.style.height), what).toBeGreaterThan(0);
      expect(sliderEnd(), what).toBeCloseTo(1, 2);
    }
  });

  it("follows the view where the reader scrolls it, and back to the end when the output moves it there", async () => {
    const { term } = session;
    await changesWhileParsing(lines(300));
    await nextFrame();
    term.scrollToTop();
    await nextFrame();
    expect(px(slider.style.top)).toBe(0);
    term.scrollToBottom();
    await nextFrame();
    expect(sliderEnd()).toBeCloseTo(1, 2);
  });
});
