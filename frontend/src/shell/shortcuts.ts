import { useEffect, useRef } from "react";

export interface ShortcutActions {
  openSearch(): void;
  openChat(): void;
  selectRelative(delta: 1 | -1): void;
  splitRight(): void;
  splitBelow(): void;
  closeTab(): void;
}

/** True when the key press is aimed at something the user types into. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement;
}

export function useShellShortcuts(actions: ShortcutActions): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const capture = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const key = event.key.toLowerCase();
      if (key === "k" || key === "l") {
        event.preventDefault();
        event.stopPropagation();
        if (key === "k") latest.current.openSearch();
        else latest.current.openChat();
      }
    };
    const bubble = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !(event.ctrlKey || event.metaKey) || event.altKey || isTypingTarget(event.target)) return;
      const a = latest.current;
      const run = (action: () => void) => {
        event.preventDefault();
        action();
      };
      if (event.key === "ArrowLeft") run(() => a.selectRelative(-1));
      else if (event.key === "ArrowRight") run(() => a.selectRelative(1));
      else if (event.code === "Backslash" || event.key === "\\" || event.key === "|") run(event.shiftKey ? a.splitBelow : a.splitRight);
      else if (event.key.toLowerCase() === "w" && !event.shiftKey) run(a.closeTab);
    };
    window.addEventListener("keydown", capture, true);
    window.addEventListener("keydown", bubble);
    return () => {
      window.removeEventListener("keydown", capture, true);
      window.removeEventListener("keydown", bubble);
    };
  }, []);
}
