import { describe, expect, it } from "vitest";
import { MAX_PIECE_BYTES, MIN_PIECE_BYTES, OutputFeed } from "../../src/terminals/outputFeed";

// An emulator on a clock of its own: each task parses what it holds, its pieces in
// order, for up to 12 ms of that clock at the given cost per KiB, as the real one does.
function fakeEmulator(msPerKiB: (parsedBytes: number) => number) {
  let clock = 0;
  let parsedBytes = 0;
  let mostInHand = 0;
  const held: { piece: Uint8Array; parsed: () => void }[] = [];
  const pieces: number[] = [];
  const received: Uint8Array[] = [];
  const feed = new OutputFeed(
    (piece, parsed) => {
      held.push({ piece, parsed });
      mostInHand = Math.max(mostInHand, held.length);
      pieces.push(piece.length);
    },
    () => {},
    () => clock,
  );
  const task = () => {
    const started = clock;
    while (held.length > 0 && clock - started < 12) {
      const { piece, parsed } = held.shift()!;
      clock += (piece.length / 1024) * msPerKiB(parsedBytes);
      parsedBytes += piece.length;
      received.push(piece.slice());
      parsed();
    }
  };
  const drain = async () => {
    while (held.length > 0) {
      task();
      clock += 16; // a frame between tasks
      await Promise.resolve();
    }
  };
  const receivedWhole = () => Buffer.concat(received);
  return { feed, pieces, receivedWhole, drain, mostInHand: () => mostInHand };
}

function bytes(length: number): Uint8Array {
  const made = new Uint8Array(length);
  for (let i = 0; i < length; i += 1) made[i] = i % 251;
  return made;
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
    const flood = bytes(3 << 20);
    for (let start = 0; start < flood.length; start += 512 << 10) emulator.feed.push(flood.subarray(start, start + (512 << 10)));
    await emulator.drain();

    expect(emulator.receivedWhole().equals(flood)).toBe(true);
    expect(emulator.feed.pending).toBe(0);
    expect(emulator.mostInHand()).toBe(2);
    expect(Math.max(...emulator.pieces)).toBe(largest);
    // The last piece of a batch is what was left of it; the one before shows the size reached.
    expect(emulator.pieces.at(-2)).toBe(last);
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
