import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OutputPacer } from "../../src/terminals/outputPacer";

const PARSE_MS_PER_SLICE = 5;
const SLICE_LIMIT = 32 << 10;

function chunk(length: number, seed: number): Uint8Array {
  return Uint8Array.from({ length }, (_, index) => (index * 7 + seed) % 251);
}

const joined = (chunks: Uint8Array[]) => Buffer.concat(chunks).toString("hex");

describe("pacing terminal output into the emulator", () => {
  let slices: { bytes: Uint8Array; at: number }[];
  let parsedBytes: number;
  let pacer: OutputPacer;

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame", "performance"] });
    slices = [];
    parsedBytes = 0;
    // An emulator that parses a slice in 5 ms, on its own turn.
    pacer = new OutputPacer(
      (bytes, parsed) => {
        slices.push({ bytes, at: performance.now() });
        setTimeout(parsed, PARSE_MS_PER_SLICE);
      },
      (bytes) => (parsedBytes += bytes),
    );
  });
  afterEach(() => vi.useRealTimers());

  it("hands a flood over in bounded slices, a frame's budget of them at a time, whole and in order", () => {
    vi.useRealTimers();
    // An emulator like the real one: a write made while it parses is parsed in the same turn.
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => frames.push(callback));
    const waiting: { bytes: Uint8Array; parsed: () => void }[] = [];
    const turns: number[] = [];
    const parseTurn = () => {
      const started = now;
      while (waiting.length > 0) {
        const { bytes, parsed } = waiting.shift()!;
        slices.push({ bytes, at: now });
        now += PARSE_MS_PER_SLICE;
        parsed();
      }
      turns.push(now - started);
    };
    const emulated = new OutputPacer(
      (bytes, parsed) => waiting.push({ bytes, parsed }),
      (bytes) => (parsedBytes += bytes),
    );
    const flood = Array.from({ length: 12 }, (_, index) => chunk(50_000 + index * 3_000, index));
    flood.push(chunk(10, 99), chunk(20, 98));
    for (const bytes of flood) emulated.push(bytes);
    while (waiting.length > 0) {
      parseTurn();
      now += 16;
      for (const frame of frames.splice(0)) frame(now);
    }

    expect(joined(slices.map((s) => s.bytes))).toBe(joined(flood));
    expect(parsedBytes).toBe(flood.reduce((sum, c) => sum + c.length, 0));
    expect(Math.max(...slices.map((s) => s.bytes.length))).toBeLessThanOrEqual(SLICE_LIMIT);
    // No turn parses more than the budget and the slice that crosses it.
    expect(Math.max(...turns)).toBeLessThanOrEqual(20 + PARSE_MS_PER_SLICE);
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("writes output that trickles in at once, and nothing once stopped", () => {
    pacer.push(chunk(5, 1));
    expect(slices).toHaveLength(1);
    vi.advanceTimersByTime(PARSE_MS_PER_SLICE);
    pacer.push(chunk(5, 2));
    expect(slices).toHaveLength(2);
    pacer.push(chunk(5, 3));
    pacer.stop();
    vi.advanceTimersByTime(1_000);
    pacer.push(chunk(5, 4));
    expect(slices).toHaveLength(2);
  });

  it("goes on while the page draws no frames", () => {
    vi.stubGlobal("requestAnimationFrame", () => 0);
    const flood = Array.from({ length: 8 }, (_, index) => chunk(60_000, index));
    for (const bytes of flood) pacer.push(bytes);
    vi.advanceTimersByTime(5_000);
    expect(joined(slices.map((s) => s.bytes))).toEqual(joined(flood));
    vi.unstubAllGlobals();
  });
});
