import { subscribeCrossWindow } from "./subscription";
import type { WorkspaceChangedEvent } from "./eventTable";

export type { WorkspaceChangedEvent } from "./eventTable";

export const WORKSPACE_CHANGED = "zintra://workspace-changed" as const;

/** Calls the handler for native change notices about any of the given collections (or "*"). */
export function onWorkspaceChanged(collections: string | readonly string[], handler: (event: WorkspaceChangedEvent) => void): () => void {
  const wanted = new Set(typeof collections === "string" ? [collections] : collections);
  return subscribeCrossWindow(WORKSPACE_CHANGED, (payload: WorkspaceChangedEvent | null) => {
    if (!payload || typeof payload.collection !== "string") return;
    if (payload.collection === "*" || wanted.has(payload.collection)) handler(payload);
  });
}
