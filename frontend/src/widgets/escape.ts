// One window-wide stack of things that Escape closes: only the top-most one
// closes per key press, however many overlays are open.
import { useEffect, useRef } from "react";

interface EscapeEntry {
  close: () => void;
}

const stack: EscapeEntry[] = [];

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== "Escape" || stack.length === 0) return;
  // A field that gives Escape a meaning of its own (undo the typing, close itself) gets it first.
  if (event.target instanceof Element && event.target.closest("[data-own-escape]")) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  stack[stack.length - 1].close();
}

export function pushEscape(close: () => void): () => void {
  const entry: EscapeEntry = { close };
  stack.push(entry);
  if (stack.length === 1) window.addEventListener("keydown", onKeyDown, true);
  return () => {
    const index = stack.indexOf(entry);
    if (index >= 0) stack.splice(index, 1);
    if (stack.length === 0) window.removeEventListener("keydown", onKeyDown, true);
  };
}

export function useEscape(open: boolean, close: () => void): void {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => (open ? pushEscape(() => latest.current()) : undefined), [open]);
}
