// Output on its way into the emulator. The emulator parses each piece it is written in
// one go, and the page draws no frame meanwhile; it lets a frame through once it has
// parsed for about EMULATOR_TURN_MS. So output goes to it in pieces sized to parse in
// about PIECE_PARSE_MS at the speed it showed last: a few KiB while its code is still
// cold (a 32 KiB piece then takes 30 ms at the start of a flood), up to 64 KiB once it
// runs fast. Two pieces are handed over at a time, so that the emulator always has the
// next one in hand and the time between their ends is the second one's parse.
// Between two frames it is handed about one turn's worth: a turn that ends before the
// next frame is due is otherwise followed at once by another, so the first frame of a
// flood, which comes just after an idle one, waited for two or three turns of parsing.
// A turn is shorter after a frame that took long to paint, so that the paint and the
// turn after it stay within FRAME_GAP_MS: a flood's first full screens took 30–45 ms
// to paint, and a whole turn after one of them kept the next frame away for 60–70.
// The turn's time runs from the paint, not from the emulator's first piece: the page's
// other tasks (the output's own events among them) took 3–5 ms before it, and the
// frame waited for them too. A turn after a paint starts with one piece, and another
// is handed over only while it and the one still in hand fit in what is left of it.
import { afterNextPaintTimed } from "../frame/afterPaint";

const PIECE_PARSE_MS = 2;
export const MIN_PIECE_BYTES = 2 << 10;
export const MAX_PIECE_BYTES = 64 << 10;
const PIECES_AT_ONCE = 2;
const EMULATOR_TURN_MS = 12;
const MIN_TURN_MS = 4;
const FRAME_GAP_MS = 40;

/** Writes one piece to the emulator and calls `parsed` once it has been parsed. */
export type WritePiece = (piece: Uint8Array, parsed: () => void) => void;

const turnAfterPaint = (paintMs: number) => Math.min(EMULATOR_TURN_MS, Math.max(MIN_TURN_MS, FRAME_GAP_MS - paintMs));

const pieceSize = (bytesPerMs: number) => Math.min(MAX_PIECE_BYTES, Math.max(MIN_PIECE_BYTES, Math.round(bytesPerMs * PIECE_PARSE_MS)));

export class OutputFeed {
  /** Bytes taken in and not yet parsed. */
  pending = 0;
  private readonly queue: Uint8Array[] = [];
  private pieceBytes = MIN_PIECE_BYTES;
  private handedOver = 0;
  private lastParsedAt = 0;
  private parsedThisTask = 0;
  /** When this frame's parsing began, about; null before its first piece. */
  private turnStartedAt: number | null = null;
  /** How long this frame's turn may parse. */
  private turnMs = EMULATOR_TURN_MS;
  private waitingForFrame = false;
  private closed = false;

  constructor(
    private readonly write: WritePiece,
    private readonly onParsed: () => void,
    private readonly now: () => number = () => performance.now(),
    /** Resolves once the next frame has painted, with how long its paint took. */
    private readonly framePainted: () => Promise<number> = afterNextPaintTimed,
  ) {}

  push(bytes: Uint8Array): void {
    if (bytes.length === 0 || this.closed) return;
    // Its code may have gone cold since the last output, and a piece of the size that
    // output grew to then takes a frame or two to parse.
    if (this.pending === 0) this.pieceBytes = MIN_PIECE_BYTES;
    this.pending += bytes.length;
    this.queue.push(bytes);
    this.handOver();
  }

  /**
   * The pane has gone: what is held is dropped, and the emulator's calls back for what it
   * still parses hand nothing more over and wait for no frame.
   */
  close(): void {
    this.closed = true;
    this.queue.length = 0;
    this.pending = 0;
  }

  private handOver(inHandAtMost = PIECES_AT_ONCE): void {
    while (
      !this.closed &&
      this.handedOver < inHandAtMost &&
      this.queue.length > 0 &&
      !this.waitingForFrame &&
      (this.handedOver === 0 || this.anotherFits(this.now()))
    ) {
      const head = this.queue[0];
      const piece = head.subarray(0, this.pieceBytes);
      if (piece.length === head.length) this.queue.shift();
      else this.queue[0] = head.subarray(piece.length);
      this.handedOver += 1;
      this.write(piece, () => this.parsed(piece.length));
    }
  }

  private parsed(length: number): void {
    if (this.closed) return;
    const now = this.now();
    // The emulator calls back between pieces within one task; the first call of a task
    // tells nothing of how long its piece took, as it may have waited for a frame.
    // They grow twofold at most: what parsed fast may have been the easy start of the output.
    if (this.parsedThisTask > 0)
      this.pieceBytes = Math.min(2 * this.pieceBytes, pieceSize(length / Math.max(now - this.lastParsedAt, 0.01)));
    else queueMicrotask(() => this.taskEnded(length));
    this.parsedThisTask += 1;
    this.lastParsedAt = now;
    this.handedOver -= 1;
    this.pending -= length;
    this.endTurnAfter(now);
    this.handOver();
    this.onParsed();
  }

  // The next piece would take the frame past its turn: what is left waits for the frame
  // to be painted. Output that has all been parsed starts the next turn afresh.
  private endTurnAfter(now: number): void {
    if (this.queue.length === 0 && this.handedOver === 0) {
      this.turnStartedAt = null;
      this.turnMs = EMULATOR_TURN_MS;
      return;
    }
    this.turnStartedAt ??= now - PIECE_PARSE_MS;
    if (this.waitingForFrame || this.anotherFits(now)) return;
    this.waitingForFrame = true;
    void this.framePainted().then((paintMs) => {
      this.waitingForFrame = false;
      this.turnStartedAt = this.now();
      this.turnMs = turnAfterPaint(paintMs);
      // One piece first: how long the page's other tasks take before it is only known once it has parsed.
      this.handOver(1);
    });
  }

  /** Whether one more piece, parsed after those in hand, ends within this frame's turn. */
  private anotherFits(now: number): boolean {
    return now - (this.turnStartedAt ?? now) + (this.handedOver + 1) * PIECE_PARSE_MS <= this.turnMs;
  }

  // A task that parsed one piece and stopped with the next in hand stopped for a frame:
  // that piece took the emulator's whole turn, and one of its size always would.
  private taskEnded(firstLength: number): void {
    if (this.parsedThisTask === 1 && this.handedOver > 0) this.pieceBytes = pieceSize(firstLength / EMULATOR_TURN_MS);
    this.parsedThisTask = 0;
  }
}
