import { subscribeCrossWindow } from "./subscription";

export interface WorkspaceChangedEvent {
  collection: string;
  objectId?: string;
  op?: string;
}

export const WORKSPACE_CHANGED = "zintra://workspace-changed";

/** Calls the handler for native change notices about any of the given collections (or "*"). */
export function onWorkspaceChanged(collections: string | readonly string[], handler: (event: WorkspaceChangedEvent) => void): () => void {
  const wanted = new Set(typeof collections === "string" ? [collections] : collections);
  return subscribeCrossWindow<WorkspaceChangedEvent | null>(WORKSPACE_CHANGED, (payload) => {
    if (!payload || typeof payload.collection !== "string") return;
    if (payload.collection === "*" || wanted.has(payload.collection)) handler(payload);
  });
}
