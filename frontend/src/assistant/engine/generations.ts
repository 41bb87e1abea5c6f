// Each start of a turn, each stop and each removal moves a conversation's
// generation on; a stream callback that captured an older value does nothing,
// so a stopped or superseded stream is harmless without waiting for the native side.
const generations = new Map<string, number>();

export function nextGeneration(conversationId: string): number {
  const next = (generations.get(conversationId) ?? 0) + 1;
  generations.set(conversationId, next);
  return next;
}

export function isCurrentGeneration(conversationId: string, captured: number): boolean {
  return (generations.get(conversationId) ?? 0) === captured;
}

const AUTO_CONTINUE_LIMIT = 2;
let autoContinues = 0;

/** The approval cards may continue a turn on their own at most twice per user message. */
export function allowAutoContinue(): boolean {
  if (autoContinues >= AUTO_CONTINUE_LIMIT) return false;
  autoContinues += 1;
  return true;
}

export function resetAutoContinue(): void {
  autoContinues = 0;
}
