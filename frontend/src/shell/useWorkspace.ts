// The shell's one workspace: loaded once, changed only through the layout
// operations, and written back 400 ms after the last change (at once when
// the page is hidden or unloads).
import { useCallback, useEffect, useRef, useState } from "react";
import { loadWorkspace, workspaceCell } from "../layout/persistence";
import type { Workspace } from "../layout/model";

const SAVE_DELAY_MS = 400;

export type WorkspaceChange = (ws: Workspace) => Workspace;

// The window's one workspace. It outlives remounts of the frame (a language
// switch, a sign-out) so that an edit still waiting to be written is not lost.
let live: Workspace | null = null;

export function useWorkspace() {
  const [workspace, setWorkspace] = useState<Workspace>(() => (live ??= loadWorkspace()));
  const latest = useRef(workspace);
  latest.current = workspace;
  const dirty = useRef(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const flush = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (!dirty.current) return;
    dirty.current = false;
    workspaceCell.write(latest.current);
  }, []);

  const change = useCallback(
    (operation: WorkspaceChange) => {
      setWorkspace((current) => {
        const next = operation(current);
        live = next;
        if (next !== current) {
          dirty.current = true;
          if (timer.current) clearTimeout(timer.current);
          timer.current = setTimeout(flush, SAVE_DELAY_MS);
        }
        return next;
      });
    },
    [flush],
  );

  useEffect(() => {
    window.addEventListener("beforeunload", flush);
    document.addEventListener("visibilitychange", flush);
    return () => {
      window.removeEventListener("beforeunload", flush);
      document.removeEventListener("visibilitychange", flush);
      flush();
    };
  }, [flush]);

  return { workspace, change };
}
