// The share commands as the dialog and the notification centre call them.
import { invoke } from "../bridge/commands";
import type { ShareCollection } from "./shareRecords";

/** Every share that concerns me, mine and others'. */
export async function listShares(): Promise<unknown[]> {
  const answer: unknown = await invoke("shares_list", { collection: null });
  return Array.isArray(answer) ? answer : [];
}

export const createShare = (collection: ShareCollection, objectId: string, email: string): Promise<unknown> =>
  invoke("share_create", { collection, objectId, recipientEmail: email });

export const respondToShare = (shareId: string, action: "accept" | "decline"): Promise<unknown> =>
  invoke("share_respond", { shareId, action });

export async function removeShare(shareId: string): Promise<void> {
  await invoke("share_remove", { shareId });
}

export const setShareRole = (shareId: string, role: string): Promise<unknown> => invoke("share_role_set", { shareId, role });
