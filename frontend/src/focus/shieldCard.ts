// What the shield overlay decides without drawing: whose window shows the card,
// the words it names the session by, and when a reason is long enough.
import type { ShieldEngagement } from "./focusApi";

export const MIN_REASON_LENGTH = 3;

/** Only the window the native side chose draws the card; every window does when it chose none. */
export function drawsCard(card: ShieldEngagement | null, ownLabel: string): boolean {
  if (!card) return false;
  return !card.cardWindow || card.cardWindow === ownLabel;
}

export function intentOf(card: ShieldEngagement, fallback: string): string {
  return card.sessionLabel?.trim() || fallback;
}

export const reasonAccepted = (reason: string) => reason.trim().length >= MIN_REASON_LENGTH;
