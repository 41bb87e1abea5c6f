// The emulator's code runs several times slower until the engine has compiled it, so
// the first flood of output after the page loads drew its first frames in 60–90 ms.
// When the first pane opens, an emulator of its own, hidden and never attached to a
// shell, is written a few frames of ordinary output and then taken away: the panes'
// emulators share its code, compiled by then. Nothing of it is shown or sent anywhere.
import { Terminal } from "@xterm/xterm";
import { afterNextPaint } from "../frame/afterPaint";
import { syncScrollbarOncePerFrame } from "./scrollbarSync";

const COLS = 120;
const ROWS = 40;
const FRAMES = 24;
// Fewer lines than it is written, so that both the scrollback's growth and the reuse of
// its oldest lines once it is full are compiled.
const WARM_SCROLLBACK = 1000;

// Plain lines and lines in colour, as a build or a listing prints them.
const LINE = "the quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n";
const COLOURED = "\x1b[1;32mok\x1b[0m \x1b[34msrc/module/file.cpp\x1b[0m:\x1b[33m42\x1b[0m \x1b[2mwarning: unused\x1b[0m\r\n";
// As bytes, as a pane's output comes: the emulator takes text by another path.
const SCREENFUL = new TextEncoder().encode(Array.from({ length: ROWS * 2 }, (_, i) => (i % 5 === 4 ? COLOURED : LINE)).join(""));

// The characters a pane's renderer measures up front; others are measured as they come.
const PRINTABLE = Array.from({ length: 0x7f - 0x20 }, (_, i) => String.fromCharCode(0x20 + i));

interface WidthCache {
  get(character: string, bold: boolean, italic: boolean): number;
}

let warming: Promise<void> | null = null;
let givenWay = false;

/** Compiles the emulator's parser and renderer once per page, out of sight; resolves when it is done. */
export function warmEmulatorOnce(fontFamily: string, fontSize: number): Promise<void> {
  warming ??= afterNextPaint().then(() => warm(fontFamily, fontSize));
  return warming;
}

/**
 * A pane drawing a flood compiles the same code itself, and a warm-up still running
 * redraws its own screen in each of the flood's frames: a flood started just after the
 * first pane opened had it for most of its frames, which then took a third longer. It
 * ends at its next frame.
 */
export function giveWayToFlood(): void {
  givenWay = true;
}

async function warm(fontFamily: string, fontSize: number): Promise<void> {
  // It must lie in the window, or the emulator draws nothing; it is one pixel, unseen,
  // out of reach of the keyboard and the pointer, and everything in it is clipped to it.
  const host = document.createElement("div");
  host.inert = true;
  host.setAttribute("aria-hidden", "true");
  host.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;overflow:hidden;opacity:0;pointer-events:none;contain:strict";
  document.body.appendChild(host);
  const term = new Terminal({ cols: COLS, rows: ROWS, scrollback: WARM_SCROLLBACK, fontFamily, fontSize, disableStdin: true });
  try {
    term.open(host);
    // As a pane's emulator runs, so that the same code is compiled.
    syncScrollbarOncePerFrame(term);
    for (let frame = 0; frame < FRAMES && !givenWay; frame += 1) {
      await new Promise<void>((resolve) => term.write(SCREENFUL, resolve));
      await afterNextPaint();
    }
  } finally {
    term.dispose();
    host.remove();
  }
}

// The renderer finds each character's width by laying it out the first time it draws it
// (one forced layout each), and keeps it for that emulator: the first screenful of
// output laid out some sixty, 15–30 ms of that frame. They are measured here ahead of
// it, while the pane waits for its shell, on the renderer's own cache, which its
// interface does not offer; should a later version lay it out otherwise, this does
// nothing.
export function measureCharacters(term: Terminal): void {
  const core = (term as unknown as { _core?: { _renderService?: { _renderer?: { value?: { _widthCache?: WidthCache } } } } })._core;
  const cache = core?._renderService?._renderer?.value?._widthCache;
  if (typeof cache?.get !== "function") return;
  for (const character of PRINTABLE) {
    cache.get(character, false, false);
    cache.get(character, true, false);
  }
}
