// Output reaches the emulator in slices, for at most a frame's parsing budget each
// frame. The emulator parses what it holds in turns of its own that can follow one
// another with no frame drawn between them, so a flood handed over as it comes holds
// frames back for hundreds of milliseconds. A slice written from the emulator's
// callback is parsed in the same turn, so slices cost no wait until the budget is
// spent; the rest waits for the next frame. Output that trickles in is written at once.

const SLICE_BYTES = 32 << 10;
const FRAME_BUDGET_MS = 20;
// A page out of sight draws no frames; its output still goes on at this pace.
const UNSEEN_STEP_MS = 50;

function afterNextFrame(run: () => void): void {
  let ran = false;
  const once = () => {
    if (ran) return;
    ran = true;
    clearTimeout(fallback);
    run();
  };
  const fallback = setTimeout(once, UNSEEN_STEP_MS);
  requestAnimationFrame(once);
}

/** Joins queued chunks into one slice of at most `limit` bytes, taking them off the queue. */
function takeSlice(queue: Uint8Array[], limit: number): Uint8Array {
  const first = queue[0];
  if (first.length >= limit || queue.length === 1) {
    if (first.length <= limit) return queue.shift()!;
    queue[0] = first.subarray(limit);
    return first.subarray(0, limit);
  }
  let length = 0;
  let count = 0;
  while (count < queue.length && length + queue[count].length <= limit) length += queue[count++].length;
  const slice = new Uint8Array(length);
  let offset = 0;
  for (const chunk of queue.splice(0, count)) {
    slice.set(chunk, offset);
    offset += chunk.length;
  }
  return slice;
}

export class OutputPacer {
  private readonly queue: Uint8Array[] = [];
  private frameStart = 0;
  private writing = false;
  private stopped = false;

  /** `write` hands a slice to the emulator and calls `parsed` once it has taken it in; `onParsed` hears of each. */
  constructor(
    private readonly write: (slice: Uint8Array, parsed: () => void) => void,
    private readonly onParsed: (bytes: number) => void,
  ) {}

  push(bytes: Uint8Array): void {
    if (this.stopped || bytes.length === 0) return;
    this.queue.push(bytes);
    if (!this.writing) this.startFrame();
  }

  stop(): void {
    this.stopped = true;
    this.queue.length = 0;
  }

  private startFrame(): void {
    this.frameStart = performance.now();
    this.writeSlice();
  }

  private writeSlice(): void {
    if (this.stopped || this.queue.length === 0) {
      this.writing = false;
      return;
    }
    this.writing = true;
    const slice = takeSlice(this.queue, SLICE_BYTES);
    this.write(slice, () => {
      this.onParsed(slice.length);
      if (performance.now() - this.frameStart < FRAME_BUDGET_MS) this.writeSlice();
      else afterNextFrame(() => this.startFrame());
    });
  }
}
