// The references waiting in each draft of the composer, for as long as the window lives.
import { useEffect, useSyncExternalStore } from "react";
import { onChatReference } from "../../frame/referenceBus";
import type { ChatReference } from "./referenceLines";

const drafts = new Map<string, ChatReference[]>();
const listeners = new Set<() => void>();
const EMPTY: ChatReference[] = [];
let shownDraft: string | null = null;
let stopListening: (() => void) | null = null;

function setDraft(key: string, references: ChatReference[]): void {
  drafts.set(key, references);
  listeners.forEach((notify) => notify());
}

/** A delivered reference joins the draft on screen, once per type and id. */
function receive(reference: ChatReference): void {
  if (shownDraft === null) return;
  const current = drafts.get(shownDraft) ?? EMPTY;
  if (current.some((item) => item.type === reference.type && item.id === reference.id)) return;
  setDraft(shownDraft, [...current, reference]);
}

const subscribe = (notify: () => void) => {
  listeners.add(notify);
  return () => listeners.delete(notify);
};

/** References of a message taken back (its reply stopped) join that draft again. */
export function returnToDraft(draftKey: string, references: ChatReference[]): void {
  const current = drafts.get(draftKey) ?? EMPTY;
  const back = references.filter((reference) => !current.some((item) => item.type === reference.type && item.id === reference.id));
  if (back.length > 0) setDraft(draftKey, [...back, ...current]);
}

export function useDraftReferences(draftKey: string) {
  useEffect(() => {
    shownDraft = draftKey;
    stopListening ??= onChatReference(receive);
    return () => {
      if (shownDraft === draftKey) shownDraft = null;
    };
  }, [draftKey]);
  const references = useSyncExternalStore(subscribe, () => drafts.get(draftKey) ?? EMPTY);
  return {
    references,
    removeAt: (index: number) =>
      setDraft(
        draftKey,
        references.filter((_, i) => i !== index),
      ),
    clear: () => setDraft(draftKey, []),
  };
}
