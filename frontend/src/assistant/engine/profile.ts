// The assistant keeps a profile of how the user works; every reply revises it
// from the latest turns that say something.
import { invoke } from "../../bridge/commands";
import type { ChatTurn } from "../../bridge/commandTable";

const REVISION_TURNS = 8;

export function reviseProfile(turns: ChatTurn[]): Promise<unknown> {
  const recentTurns = turns.filter((turn) => turn.content.trim() !== "").slice(-REVISION_TURNS);
  return invoke("user_profile_revise", { recentTurns });
}
