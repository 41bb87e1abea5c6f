import { emit, logFailure } from "./commands";
import { subscribeCrossWindow } from "./subscription";
import type { ChangeEvent, PageEventName } from "./eventTable";

export interface ChangeChannelSpec {
  name: string;
  local: string;
  crossWindow?: PageEventName;
}

export type ChangePayload<T extends object> = T & { sourceId: string };

export interface ChangeChannel<T extends object> {
  readonly sourceId: string;
  /** Sends `detail` in this window and `remote` (by default the same) to the others; a null `remote` stays here. */
  emit(detail: T, remote?: T | null): void;
  subscribe(handler: (payload: ChangePayload<T>) => void): () => void;
}

function randomBase36(): string {
  return Math.random().toString(36).slice(2, 10);
}

/** A pair of an in-page event and an optional cross-window event for one kind of change. */
export function createChangeChannel<T extends object>(spec: ChangeChannelSpec): ChangeChannel<T> {
  const sourceId = `${spec.name}-${Date.now()}-${randomBase36()}`;
  return {
    sourceId,
    emit(detail, remote = detail) {
      window.dispatchEvent(new CustomEvent(spec.local, { detail: { ...detail, sourceId } }));
      if (spec.crossWindow && remote) {
        logFailure(emit(spec.crossWindow, { ...remote, sourceId } as unknown as ChangeEvent), `emit ${spec.name} changed`);
      }
    },
    subscribe(handler) {
      const onLocal = (event: Event) => handler((event as CustomEvent<ChangePayload<T>>).detail);
      window.addEventListener(spec.local, onLocal);
      // This window's own sends already arrived in-page; only others' count here.
      const stopCross = spec.crossWindow
        ? subscribeCrossWindow(spec.crossWindow, (received) => {
            const payload = received as ChangePayload<T> | null;
            if (payload && payload.sourceId !== sourceId) handler(payload);
          })
        : () => {};
      return () => {
        window.removeEventListener(spec.local, onLocal);
        stopCross();
      };
    },
  };
}

export const CHANNELS = {
  locale: { name: "locale", local: "zintra:locale-changed", crossWindow: "zintra://locale-changed" },
  notifications: { name: "notifications", local: "zintra:notifications-changed", crossWindow: "zintra://notifications-changed" },
  conversation: { name: "conversation", local: "zintra://conversations-updated", crossWindow: "zintra://conversations-updated" },
  activeConversation: {
    name: "active-conversation",
    local: "zintra://active-conversation-changed",
    crossWindow: "zintra://active-conversation-changed",
  },
  tasks: { name: "tasks", local: "zintra:tasks-changed", crossWindow: "zintra://tasks-changed" },
  taskOverlays: { name: "task-overlays", local: "zintra:task-overlays-changed", crossWindow: "zintra://task-overlays-changed" },
  habits: { name: "habits", local: "zintra:habits-changed", crossWindow: "zintra://habits-changed" },
  automations: { name: "automations", local: "zintra:automations-changed", crossWindow: "zintra://automations-changed" },
  flashcards: { name: "flashcards", local: "zintra:flashcards-changed", crossWindow: "zintra://flashcards-changed" },
  folders: { name: "folders", local: "zintra:folders-changed", crossWindow: "zintra://folders-changed" },
  folderItems: { name: "folder-items", local: "zintra:folder-items-changed", crossWindow: "zintra://folder-items-changed" },
  folderLinks: { name: "folder-links", local: "zintra:folder-links-changed", crossWindow: "zintra://folder-links-changed" },
  folderDates: { name: "folder-dates", local: "zintra:folder-dates-changed", crossWindow: "zintra://folder-dates-changed" },
  folderExpenses: {
    name: "folder-expenses",
    local: "zintra:folder-expenses-changed",
    crossWindow: "zintra://folder-expenses-changed",
  },
  categories: { name: "categories", local: "zintra:categories-changed" },
  zones: { name: "zones", local: "zintra:zones-changed" },
  finance: { name: "finance", local: "zintra:finance-changed" },
} satisfies Record<string, ChangeChannelSpec>;
