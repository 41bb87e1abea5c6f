// When the user last acted in this window, for the web process: it drops the script
// engine's compiled code only once nobody has acted in any window for minutes, and
// the pages' own timers (a clock's tick re-rendering a long list) do not count as acting.
declare global {
  interface Window {
    /** Milliseconds since the epoch; the window's opening counts. */
    __zintraLastInput?: number;
  }
}

const INPUT_EVENTS = ["keydown", "pointerdown", "pointermove", "wheel"] as const;

export function installInputClock(): () => void {
  const mark = () => {
    window.__zintraLastInput = Date.now();
  };
  mark();
  for (const name of INPUT_EVENTS) window.addEventListener(name, mark, { capture: true, passive: true });
  return () => {
    for (const name of INPUT_EVENTS) window.removeEventListener(name, mark, { capture: true });
  };
}
