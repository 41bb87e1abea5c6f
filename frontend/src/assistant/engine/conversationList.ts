// The window's list of conversations, shared by its chat views: reading it,
// following the other windows' changes, and the writes a turn makes when it ends.
import { onWorkspaceChanged } from "../../bridge/workspaceChanged";
import { createModuleStore } from "../../storage/moduleStore";
import { followOtherWindows, runtimeStore } from "./chatRuntime";
import {
  conversationChannel,
  deriveTitle,
  isNewerCopy,
  isUntitled,
  listConversations,
  mergeConversation,
  saveConversation,
  sortConversations,
  type Conversation,
} from "./conversations";
import type { TurnEnds } from "./turnRunner";
import type { ChatMessage } from "./turnTypes";

export const listStore = createModuleStore<{ loaded: boolean; conversations: Conversation[] }>({ loaded: false, conversations: [] });

export function setList(update: (list: Conversation[]) => Conversation[]): void {
  listStore.set((state) => ({ ...state, conversations: update(state.conversations) }));
}

export function findConversation(id: string | null): Conversation | undefined {
  return id === null ? undefined : listStore.get().conversations.find((c) => c.id === id);
}

/**
 * The stamp of a change: now, and past the copy's own, which another device's
 * clock may have set ahead; the store keeps only the newer of two copies.
 */
export function changeStamp(conversation: Conversation): number {
  return Math.max(Date.now(), conversation.updatedAt + 1);
}

/** New messages, a fresh stamp and, while the conversation is untitled, the title they give it. */
export function touched(conversation: Conversation, messages: ChatMessage[]): Conversation {
  const next = { ...conversation, messages, updatedAt: changeStamp(conversation) };
  if (isUntitled(next)) next.title = deriveTitle(messages);
  return next;
}

export function storeAndSave(conversation: Conversation): void {
  setList((list) => sortConversations([conversation, ...list.filter((c) => c.id !== conversation.id)]));
  saveConversation(conversation);
}

/**
 * Reads the stored list. A conversation this window changed while the read was
 * on its way keeps its newer copy, so a save and a read crossing lose nothing.
 */
export async function reloadList(): Promise<void> {
  const started = Date.now();
  try {
    const listed = await listConversations();
    listStore.set((state) => {
      const local = new Map(state.conversations.map((c) => [c.id, c]));
      const merged = listed.map((stored) => {
        const mine = local.get(stored.id);
        return mine && mine.updatedAt > stored.updatedAt ? mine : stored;
      });
      const newer = state.conversations.filter((c) => c.updatedAt >= started && !listed.some((stored) => stored.id === c.id));
      return { loaded: true, conversations: sortConversations([...merged, ...newer]) };
    });
  } catch {
    listStore.set((state) => ({ ...state, loaded: true }));
  }
}

async function storedCopy(id: string): Promise<Conversation | undefined> {
  try {
    return (await listConversations()).find((c) => c.id === id);
  } catch {
    return undefined;
  }
}

/**
 * Changes a conversation's messages here at once, then writes the change onto
 * the stored copy when another window wrote that copy since this one read it.
 * A stored copy older than ours (our own save still on its way) is never the
 * base: writing the change onto it would take back what that save carries.
 */
export function updateMessages(conversationId: string, change: (messages: ChatMessage[]) => ChatMessage[]): Promise<void> {
  const before = findConversation(conversationId);
  if (!before) return Promise.resolve();
  const messages = change(before.messages);
  if (messages === before.messages) return Promise.resolve();
  const changed = touched(before, messages);
  setList((list) => mergeConversation(list, changed));
  conversationChannel.emit({ conversation: changed });
  return storedCopy(conversationId).then((stored) => {
    const base = stored && isNewerCopy(stored, before) ? touched(stored, change(stored.messages)) : changed;
    setList((list) => mergeConversation(list, base));
    saveConversation(base);
  });
}

export const turnEnds: TurnEnds = {
  appendReply(conversationId, input, reply) {
    const conversation = findConversation(conversationId);
    if (!conversation) return;
    const lastInput = input.at(-1);
    const base = lastInput && conversation.messages.some((m) => m.id === lastInput.id) ? conversation.messages : input;
    storeAndSave(touched(conversation, [...base, reply]));
  },
  updateMessages: (conversationId, change) => void updateMessages(conversationId, change),
};

function onDocumentShown(handler: () => void): () => void {
  const listener = () => {
    if (document.visibilityState === "visible") handler();
  };
  document.addEventListener("visibilitychange", listener);
  return () => document.removeEventListener("visibilitychange", listener);
}

let listening = 0;

/** Keeps the list in step with the other windows while at least one chat view is mounted. */
export function followListChanges(): () => void {
  listening += 1;
  if (listening > 1) return () => (listening -= 1);
  followOtherWindows();
  const stops = [
    conversationChannel.subscribe((change) => {
      if ("conversation" in change && change.conversation) setList((list) => mergeConversation(list, change.conversation as Conversation));
      else if ("deletedId" in change) setList((list) => list.filter((c) => c.id !== change.deletedId));
      else void reloadList();
    }),
    onWorkspaceChanged("conversations", () => {
      if (!Object.values(runtimeStore.get()).some((r) => r.typing)) void reloadList();
    }),
    onDocumentShown(() => void reloadList()),
  ];
  return () => {
    listening -= 1;
    if (listening === 0) stops.forEach((stop) => stop());
  };
}
