import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "../support/emulatorPage";
import { FONT_FAMILY } from "../../src/terminals/emulatorLook";
import { warmEmulatorOnce } from "../../src/terminals/emulatorWarmUp";
import { acquireSession, disposeSessions } from "../../src/terminals/terminalSession";
import { installFakeNative, type FakeNative } from "../support/fakeNative";

// The test document lays nothing out: here every element is 8 px a character wide and
// 16 px high, and a pane's measurements of characters are counted.
let measurements = 0;
let pane: HTMLElement | null = null;
const offsetWidth = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "offsetWidth")!;
const offsetHeight = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "offsetHeight")!;

describe("the emulator before a pane's first output", () => {
  let fake: FakeNative;

  beforeEach(() => {
    fake = installFakeNative();
    fake.handlers.terminal_close = () => null;
    measurements = 0;
    Object.defineProperty(HTMLElement.prototype, "offsetWidth", {
      configurable: true,
      get(this: HTMLElement) {
        if (this.classList.contains("xterm-char-measure-element") && pane?.contains(this)) measurements += 1;
        return 8 * (this.textContent?.length ?? 0);
      },
    });
    Object.defineProperty(HTMLElement.prototype, "offsetHeight", { configurable: true, get: () => 16 });
  });
  afterEach(() => {
    disposeSessions(["p1"]);
    Object.defineProperty(HTMLElement.prototype, "offsetWidth", offsetWidth);
    Object.defineProperty(HTMLElement.prototype, "offsetHeight", offsetHeight);
  });

  it("has measured every printable character by the time the pane is shown, so drawing a screenful of them measures none", async () => {
    const session = acquireSession("p1", "");
    pane = session.element;
    session.attach(document.body.appendChild(document.createElement("div")), {});
    // They are measured in one go once the page has painted.
    const opened = measurements;
    await vi.waitFor(() => expect(measurements).toBeGreaterThan(opened + (0x7f - 0x20)));
    const before = measurements;

    const printable = Array.from({ length: 0x7f - 0x20 }, (_, i) => String.fromCharCode(0x20 + i)).join("");
    const drawn = new Promise<void>((resolve) => session.term.onRender(() => resolve()));
    session.term.write(`${printable}\r\n\x1b[1m${printable}\x1b[0m\r\n`);
    await drawn;
    expect(measurements).toBe(before);
  });

  it("gives way at its next frame once a pane has a flood to draw, and a pane's short output lets it go on", async () => {
    // A page of its own: the warm-up is once a page, and the bridge's events go to the listeners of its own modules.
    await warmEmulatorOnce(FONT_FAMILY, 13);
    vi.resetModules();
    delete window.__zintraBridge;
    const { Terminal } = await import("@xterm/xterm");
    const { warmEmulatorOnce: warmOnce } = await import("../../src/terminals/emulatorWarmUp");
    const { acquireSession: acquire } = await import("../../src/terminals/terminalSession");
    const write = vi.spyOn(Terminal.prototype, "write");
    const session = acquire("p1", "");
    session.attach(document.body.appendChild(document.createElement("div")), {});
    const warmUpWrites = () => write.mock.contexts.filter((term) => term !== session.term).length;
    const output = (text: string) => fake.event("zintra://terminal", { paneId: "p1", kind: "output", data: btoa(text) });
    try {
      await vi.waitFor(() => expect(warmUpWrites()).toBeGreaterThanOrEqual(2));
      output("$ ");
      await vi.waitFor(() => expect(warmUpWrites()).toBeGreaterThanOrEqual(4));
      output(`${"x".repeat(1023)}\n`.repeat(128));
      const writesAtFlood = warmUpWrites();
      await warmOnce(FONT_FAMILY, 13);
      expect(warmUpWrites()).toBeLessThanOrEqual(writesAtFlood + 1);
    } finally {
      write.mockRestore();
      session.dispose();
    }
  });

  it("warms out of sight: nothing is left in the page and nothing reaches the native side", async () => {
    await warmEmulatorOnce(FONT_FAMILY, 13);
    expect(document.querySelectorAll(".xterm")).toHaveLength(0);
    expect(fake.posted).toEqual([]);
  });
});
