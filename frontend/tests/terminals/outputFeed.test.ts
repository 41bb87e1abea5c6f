import { describe, expect, it } from "vitest";
import { MAX_PIECE_BYTES, MIN_PIECE_BYTES, OutputFeed } from "../../src/terminals/outputFeed";

const FRAME_MS = 16.7;

// An emulator on a clock of its own in a page that draws frames: each task parses what
// it holds, its pieces in order, for up to 12 ms of that clock at the given cost per KiB,
// as the real one does; a frame comes once one is due after a task, or when there is
// nothing to parse, and it takes `paintMs` to paint; frames are due every 16.7 ms. The
// page's other tasks take `aheadMs` after each paint before the emulator's first.
function fakeEmulator(msPerKiB: (parsedBytes: number) => number, paintMs = 20, aheadMs = 0) {
  let clock = 0;
  let frameDueAt = FRAME_MS;
  let paintedAt: number | null = null;
  /** After each paint: from its end to the end of the last parse before the next frame. */
  const busyAfterPaint: number[] = [];
  let parsedBytes = 0;
  let mostInHand = 0;
  const held: { piece: Uint8Array; parsed: () => void }[] = [];
  const pieces: number[] = [];
  const received: Uint8Array[] = [];
  const awaitingPaint: ((paintMs: number) => void)[] = [];
  let paintsAwaited = 0;
  /** Milliseconds of parsing between one frame and the next. */
  const parsedPerFrame = [0];
  const feed = new OutputFeed(
    (piece, parsed) => {
      held.push({ piece, parsed });
      mostInHand = Math.max(mostInHand, held.length);
      pieces.push(piece.length);
    },
    () => {},
    () => clock,
    () => {
      paintsAwaited += 1;
      return new Promise<number>((resolve) => awaitingPaint.push(resolve));
    },
  );
  const task = () => {
    if (paintedAt !== null && busyAfterPaint.length < parsedPerFrame.length - 1) {
      clock += aheadMs;
      busyAfterPaint.push(0);
    }
    const started = clock;
    while (held.length > 0 && clock - started < 12) {
      const { piece, parsed } = held.shift()!;
      const ms = (piece.length / 1024) * msPerKiB(parsedBytes);
      clock += ms;
      parsedPerFrame[parsedPerFrame.length - 1] += ms;
      parsedBytes += piece.length;
      received.push(piece.slice());
      if (paintedAt !== null) busyAfterPaint[busyAfterPaint.length - 1] = clock - paintedAt;
      parsed();
    }
  };
  const frame = () => {
    clock = Math.max(clock, frameDueAt);
    frameDueAt = clock + FRAME_MS;
    clock += paintMs;
    paintedAt = clock;
    parsedPerFrame.push(0);
    awaitingPaint.splice(0).forEach((painted) => painted(paintMs));
  };
  const drain = async () => {
    while (held.length > 0 || awaitingPaint.length > 0) {
      if (held.length > 0) task();
      if (held.length === 0 || clock >= frameDueAt) frame();
      await Promise.resolve();
    }
  };
  const receivedWhole = () => Buffer.concat(received);
  return {
    feed,
    pieces,
    receivedWhole,
    drain,
    parsedPerFrame,
    busyAfterPaint,
    mostInHand: () => mostInHand,
    paintsAwaited: () => paintsAwaited,
  };
}

function bytes(length: number): Uint8Array {
  const made = new Uint8Array(length);
  for (let i = 0; i < length; i += 1) made[i] = i % 251;
  return made;
}

/** A flood of `mebibytes` as the pane receives it, in batches of 512 KiB, drawn to its end. */
async function flood(emulator: ReturnType<typeof fakeEmulator>, mebibytes: number): Promise<Uint8Array> {
  const whole = bytes(mebibytes << 20);
  for (let start = 0; start < whole.length; start += 512 << 10) emulator.feed.push(whole.subarray(start, start + (512 << 10)));
  await emulator.drain();
  return whole;
}

describe("output on its way into the emulator", () => {
  it.each([
    // A warm emulator parses 64 KiB in about 1.5 ms; a cold one 32 KiB in about 30 ms.
    { case: "warm", msPerKiB: () => 0.025, largest: MAX_PIECE_BYTES, last: MAX_PIECE_BYTES },
    { case: "cold", msPerKiB: () => 1, largest: MIN_PIECE_BYTES, last: MIN_PIECE_BYTES },
    {
      case: "cold, then warm after 256 KiB",
      msPerKiB: (done: number) => (done < 256 << 10 ? 1 : 0.025),
      largest: MAX_PIECE_BYTES,
      last: MAX_PIECE_BYTES,
    },
    {
      case: "warm, then slowed after 512 KiB",
      msPerKiB: (done: number) => (done < 512 << 10 ? 0.025 : 1),
      largest: MAX_PIECE_BYTES,
      last: MIN_PIECE_BYTES,
    },
  ])("is sized to parse in a few milliseconds at the emulator's last speed: $case", async ({ msPerKiB, largest, last }) => {
    const emulator = fakeEmulator(msPerKiB);
    const sent = await flood(emulator, 3);

    expect(emulator.receivedWhole().equals(sent)).toBe(true);
    expect(emulator.feed.pending).toBe(0);
    expect(emulator.mostInHand()).toBe(2);
    expect(Math.max(...emulator.pieces)).toBe(largest);
    // The last piece of a batch is what was left of it; the one before shows the size reached.
    expect(emulator.pieces.at(-2)).toBe(last);
  });

  it.each([
    { case: "warm", msPerKiB: () => 0.025 },
    { case: "cold", msPerKiB: () => 1 },
  ])(
    "parses about one turn between frames, the first frame of a flood too, and close to a whole one in each: $case",
    async ({ msPerKiB }) => {
      const emulator = fakeEmulator(msPerKiB);
      const sent = await flood(emulator, 3);

      expect(emulator.receivedWhole().equals(sent)).toBe(true);
      const frames = emulator.parsedPerFrame.filter((ms) => ms > 0);
      // A turn is 12 ms; the piece in hand when it ends is parsed too, a few ms at most.
      expect(Math.max(...frames)).toBeLessThanOrEqual(16);
      const full = frames.slice(0, -1).sort((a, b) => a - b);
      expect(full[Math.floor(full.length / 2)]).toBeGreaterThanOrEqual(10);
    },
  );

  it.each([
    // paint, then the longest turn of parsing after it: the piece in hand when a turn
    // ends is parsed too, about 2 ms.
    { paintMs: 10, turnMs: 12 },
    { paintMs: 20, turnMs: 12 },
    { paintMs: 30, turnMs: 10 },
    { paintMs: 36, turnMs: 4 },
    { paintMs: 60, turnMs: 4 },
  ])(
    "parses less after a frame that took long to paint, so that the frame and the turn after it stay within 40 ms: paint $paintMs ms",
    async ({ paintMs, turnMs }) => {
      for (const msPerKiB of [() => 0.025, () => 1]) {
        const emulator = fakeEmulator(msPerKiB, paintMs);
        const sent = await flood(emulator, 2);

        expect(emulator.receivedWhole().equals(sent)).toBe(true);
        // The first turn follows no paint; the last is what was left.
        const afterPaints = emulator.parsedPerFrame.slice(1, -1);
        expect(Math.max(...afterPaints)).toBeLessThanOrEqual(turnMs + 2);
        const sorted = afterPaints.sort((a, b) => a - b);
        expect(sorted[Math.floor(sorted.length / 2)]).toBeGreaterThanOrEqual(turnMs - 2);
      }
    },
  );

  it.each([
    { paintMs: 20, aheadMs: 5 },
    { paintMs: 31, aheadMs: 5 },
    { paintMs: 37, aheadMs: 3 },
    { paintMs: 37, aheadMs: 0 },
  ])(
    "counts the page's other tasks after a paint into the turn, so that the frame still comes within 40 ms: paint $paintMs ms, $aheadMs ms ahead",
    async ({ paintMs, aheadMs }) => {
      for (const msPerKiB of [() => 0.025, () => 0.5, () => 1]) {
        const emulator = fakeEmulator(msPerKiB, paintMs, aheadMs);
        const sent = await flood(emulator, 2);

        expect(emulator.receivedWhole().equals(sent)).toBe(true);
        // The last turn is what was left. A piece is sized to parse in about 2 ms; one may run over.
        const turns = emulator.busyAfterPaint.slice(0, -1);
        expect(turns.length).toBeGreaterThan(2);
        for (const busy of turns) expect(paintMs + busy).toBeLessThanOrEqual(40 + 2);
      }
    },
  );

  it("grows its pieces a step at a time, so that output that parsed fast at first cannot hand it a long piece when it slows", async () => {
    // The first lines fill the screen quickly; from there on each line scrolls and
    // takes a new line of the scrollback, many times slower.
    const emulator = fakeEmulator((done) => (done < 6 << 10 ? 0.01 : 0.5));
    emulator.feed.push(bytes(1 << 20));
    await emulator.drain();

    expect(Math.max(...emulator.parsedPerFrame)).toBeLessThanOrEqual(16);
    emulator.pieces.slice(1).forEach((size, i) => expect(size).toBeLessThanOrEqual(2 * emulator.pieces[i]));
  });

  it("starts each flood with small pieces, whatever size the one before grew to", async () => {
    // Warm for the first flood, as slow as cold code again for the second.
    const emulator = fakeEmulator((done) => (done < 1 << 20 ? 0.025 : 1));
    emulator.feed.push(bytes(1 << 20));
    await emulator.drain();
    expect(Math.max(...emulator.pieces)).toBe(MAX_PIECE_BYTES);
    const firstFlood = emulator.pieces.length;
    const firstFrames = emulator.parsedPerFrame.length;

    emulator.feed.push(bytes(256 << 10));
    await emulator.drain();
    expect(emulator.pieces[firstFlood]).toBe(MIN_PIECE_BYTES);
    expect(Math.max(...emulator.parsedPerFrame.slice(firstFrames))).toBeLessThanOrEqual(16);
  });

  it("hands nothing more over and waits for no frame once its pane has closed, whatever the emulator still parses", async () => {
    // Cold, so that each turn ends waiting for a frame.
    const emulator = fakeEmulator(() => 1);
    emulator.feed.push(bytes(1 << 20));
    const handedOver = emulator.pieces.length;
    emulator.feed.close();
    await emulator.drain();
    emulator.feed.push(bytes(1000));

    expect(handedOver).toBeGreaterThan(0);
    expect(emulator.pieces).toHaveLength(handedOver);
    expect(emulator.paintsAwaited()).toBe(0);
    expect(emulator.feed.pending).toBe(0);
  });

  it("counts what it holds and what the emulator has not parsed yet as pending, and takes empty output as nothing", async () => {
    const emulator = fakeEmulator(() => 0.025);
    emulator.feed.push(new Uint8Array(0));
    expect(emulator.pieces).toEqual([]);
    emulator.feed.push(bytes(10_000));
    emulator.feed.push(bytes(300));
    expect(emulator.feed.pending).toBe(10_300);
    await emulator.drain();
    expect(emulator.feed.pending).toBe(0);
    expect(emulator.receivedWhole().equals(Buffer.concat([bytes(10_000), bytes(300)]))).toBe(true);
  });
});
