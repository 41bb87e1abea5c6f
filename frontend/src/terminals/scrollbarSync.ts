// The emulator brings its scrollbar up to date at every line that scrolls, within the
// parse. While the scrollback is still filling, each of those lines also changes the
// scrolled height, so the scrollbar recomputes its slider, writes its styles and
// restarts its fade-out timer: some 60 µs a line, which held a new pane's first flood
// to about 20 KiB a frame, against 500 KiB once the scrollback was full. Nothing of the
// scrollbar is seen before the next frame, so it is brought up to date once a frame,
// just before the rows are drawn, from where the output has got to by then.

interface ViewportInternals {
  _sync(...args: unknown[]): void;
}

interface RenderInternals {
  addRefreshCallback(callback: FrameRequestCallback): number;
}

interface EmulatorInternals {
  _core?: { _viewport?: Partial<ViewportInternals>; _renderService?: Partial<RenderInternals> };
}

/**
 * Moves the emulator's scrollbar updates out of the parse to one a frame; false, and
 * nothing changed, when this version of the emulator is laid out otherwise.
 */
export function syncScrollbarOncePerFrame(term: object): boolean {
  const core = (term as EmulatorInternals)._core;
  const viewport = core?._viewport;
  const render = core?._renderService;
  const sync = viewport?._sync;
  if (!viewport || typeof sync !== "function" || typeof render?.addRefreshCallback !== "function") return false;
  const frameCallbacks = render as RenderInternals;
  let queued = false;
  // The scroll of a line calls it with nothing; its other callers name the position to
  // go to, and are left as they were.
  viewport._sync = function (this: ViewportInternals, ...args: unknown[]) {
    if (args.length > 0) return sync.apply(this, args);
    if (queued) return;
    queued = true;
    frameCallbacks.addRefreshCallback(() => {
      queued = false;
      sync.call(this);
    });
  };
  return true;
}
