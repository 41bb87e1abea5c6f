const TICK_MS = 6;
const CODE_POINTS_PER_TICK = 2;

/** Paces text onto the screen at two code points every 6 ms, however the stream is chunked. */
export function createTypewriter(onText: (shown: string) => void, onFinish: () => void) {
  let buffer: string[] = [];
  let shown = "";
  let timer: ReturnType<typeof setTimeout> | null = null;
  let finishing = false;
  let finished = false;

  const finishOnce = () => {
    if (finished) return;
    finished = true;
    onFinish();
  };

  const tick = () => {
    timer = null;
    if (buffer.length === 0) {
      if (finishing) finishOnce();
      return;
    }
    shown += buffer.splice(0, CODE_POINTS_PER_TICK).join("");
    onText(shown);
    timer = setTimeout(tick, TICK_MS);
  };

  return {
    push(text: string): void {
      buffer.push(...Array.from(text));
      if (timer === null && !finished) timer = setTimeout(tick, TICK_MS);
    },
    finish(): void {
      finishing = true;
      if (timer === null) tick();
    },
    cancel(): void {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      buffer = [];
      if (finishing) finishOnce();
    },
    /** Starts again from an empty shown text, as after a committed segment. */
    restart(): void {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      buffer = [];
      shown = "";
    },
  };
}

export type Typewriter = ReturnType<typeof createTypewriter>;
