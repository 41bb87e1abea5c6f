import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { acquireSession, disposeSessions, type TerminalSession } from "../../src/terminals/terminalSession";
import "../support/emulatorPage";
import { installFakeNative, type FakeNative } from "../support/fakeNative";

const base64 = (text: string) => btoa(text);

describe("a terminal session", () => {
  let fake: FakeNative;
  let session: TerminalSession;
  let folders: string[];

  beforeEach(() => {
    fake = installFakeNative();
    fake.handlers.terminal_write = () => null;
    fake.handlers.terminal_close = () => null;
    fake.handlers.terminal_cwd = () => "/srv/site";
    folders = [];
    session = acquireSession("p1", "");
    session.attach(document.body.appendChild(document.createElement("div")), { onFolder: (folder) => folders.push(folder) });
  });
  afterEach(() => disposeSessions(["p1"]));

  const output = (text: string) => fake.event("zintra://terminal", { paneId: "p1", kind: "output", data: base64(text) });
  const written = () => new Promise<void>((resolve) => session.term.write("", resolve));
  // The size of every piece the emulator is written from now on.
  const writtenPieces = () => {
    const pieces: number[] = [];
    const write = session.term.write.bind(session.term);
    session.term.write = (data, callback) => {
      pieces.push(data.length);
      write(data, callback);
    };
    return pieces;
  };

  const lines = () => {
    const buffer = session.term.buffer.active;
    return Array.from({ length: buffer.length }, (_, i) => buffer.getLine(i)?.translateToString(true) ?? "");
  };
  const lineWith = (text: string) => lines().findIndex((line) => line.includes(text));

  it.each([
    ["as Base64 text", (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes))],
    ["as bytes", (bytes: Uint8Array) => bytes],
  ])("draws output that arrives %s, a character cut between two batches included", async (_, form) => {
    const bytes = new TextEncoder().encode("naïve café ☕ [end]\r\n");
    // Inside the "ï", and inside the cup.
    for (const part of [bytes.subarray(0, 3), bytes.subarray(3, 16), bytes.subarray(16)])
      fake.event("zintra://terminal", { paneId: "p1", kind: "output", data: form(part) });
    await vi.waitFor(() => expect(lineWith("naïve café ☕ [end]")).toBeGreaterThanOrEqual(0), { timeout: 5000 });
  });

  it("shows the shell's end after all the output it wrote before ending, however much was still to draw", async () => {
    output(`${"x".repeat(70)}\r\n`.repeat(2000) + "[last]\r\n");
    fake.event("zintra://terminal", { paneId: "p1", kind: "exit", code: 0 });
    await vi.waitFor(() => expect(lineWith("[last]")).toBeGreaterThanOrEqual(0), { timeout: 20000 });
    await vi.waitFor(() => expect(lineWith("the shell exited")).toBeGreaterThan(lineWith("[last]")), { timeout: 5000 });
    expect(session.status.exited).toBe(0);
  });

  it("asks the system for the shell's folder once a command's output has gone quiet", async () => {
    session.term.input("cd /srv/site\r");
    output("\r\n");
    output("$ ");
    await vi.waitFor(() => expect(folders).toEqual(["/srv/site"]), { timeout: 5000 });
    expect(fake.invocations("terminal_cwd")).toEqual([{ paneId: "p1" }]);

    output("more output without a command entered");
    await new Promise((resolve) => setTimeout(resolve, 250));
    expect(fake.invocations("terminal_cwd")).toHaveLength(1);
  });

  it("stops asking once the shell reports its folder itself", async () => {
    output("\x1b]7;file://host/home/me/my%20site\x07");
    await written();
    expect(folders).toEqual(["/home/me/my site"]);
    session.term.input("cd ..\r");
    output("$ ");
    await new Promise((resolve) => setTimeout(resolve, 250));
    expect(fake.invocations("terminal_cwd")).toEqual([]);
  });

  it("holds a flood at the source while the emulator catches up, and draws all of it", async () => {
    let held = false;
    const holds: unknown[] = [];
    fake.handlers.terminal_hold_output = (args) => {
      held = args.held as boolean;
      holds.push(held);
      return null;
    };
    const batch = base64(`${"x".repeat(1023)}\n`.repeat(512));
    // Like the native side: four batches a turn while the output flows, none while it is held.
    for (let sent = 0; sent < 24;) {
      for (let burst = 0; burst < 4 && !held; burst += 1, sent += 1) output(batch);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    output("[end]");
    await vi.waitFor(
      () => expect(session.term.buffer.active.getLine(session.term.buffer.active.length - 1)?.translateToString()).toContain("[end]"),
      {
        timeout: 20000,
      },
    );
    await vi.waitFor(() => expect(holds.at(-1)).toBe(false), { timeout: 5000 });
    expect(holds.length).toBeGreaterThanOrEqual(2);
    expect(holds.filter((h, i) => h === holds[i - 1])).toEqual([]);
  });

  it("hands a large batch to the emulator in small pieces, so that the page draws between them, and shows all of it", async () => {
    const pieces = writtenPieces();
    // A batch as large as the native side sends at most, multi-byte characters and all.
    const lines = Array.from({ length: 8192 }, (_, i) => `line ${i} ${"é".repeat(30)}\r\n`).join("");
    const batch = new TextEncoder().encode(lines).subarray(0, 1 << 19);
    let binary = "";
    for (const byte of batch) binary += String.fromCharCode(byte);
    fake.event("zintra://terminal", { paneId: "p1", kind: "output", data: btoa(binary) });
    const shown = new TextDecoder().decode(batch).split("\r\n").at(-2);
    const buffer = session.term.buffer.active;
    await vi.waitFor(() => expect(buffer.getLine(buffer.baseY + buffer.cursorY - 1)?.translateToString(true)).toBe(shown), {
      timeout: 10000,
    });
    expect(Math.max(...pieces)).toBeLessThanOrEqual(64 << 10);
  });

  it("writes an emulator that parses slowly, as it does while its code is cold, pieces it parses in a few milliseconds", async () => {
    const pieces = writtenPieces();
    // Every colour reset costs 20 µs here, so a 32 KiB piece of them would take 200 ms.
    session.term.parser.registerCsiHandler({ final: "m" }, () => {
      const until = performance.now() + 0.02;
      while (performance.now() < until);
      return false;
    });
    output(`${"\x1b[m".repeat(16 << 10)}[end]`);
    const buffer = session.term.buffer.active;
    await vi.waitFor(() => expect(buffer.getLine(buffer.baseY + buffer.cursorY)?.translateToString(true)).toBe("[end]"), {
      timeout: 20000,
    });
    expect(Math.max(...pieces)).toBeLessThanOrEqual(4 << 10);
  });

  it("leaves nothing behind in the page when its pane is closed while shown", () => {
    disposeSessions(["p1"]);
    session.detach();
    expect(document.querySelector("[data-terminal-parking]")?.children).toHaveLength(0);
  });
});
