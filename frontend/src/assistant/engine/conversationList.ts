// The window's list of conversations, shared by its chat views: reading it,
// following the other windows' changes, and the writes a turn makes when it ends.
import { CHANNELS } from "../../bridge/changeChannel";
import { collectionChannel, CollectionStore, localWins, stampPast, type MergeRules } from "../../storage/collectionStore";
import { followOtherWindows, runtimeStore } from "./chatRuntime";
import {
  deleteConversation,
  deriveTitle,
  isUntitled,
  listConversations,
  moreMessages,
  newConversation,
  saveConversation,
  type Conversation,
} from "./conversations";
import type { TurnEnds } from "./turnRunner";
import type { ChatMessage } from "./turnTypes";

/**
 * Equal stamps go to the copy with more messages, and then to the one on
 * screen: the list reads back this window's own save in the stored form, which
 * lacks what only the window keeps (a message's reference chips).
 */
const conversationRules: MergeRules<Conversation> = { tie: "keepLocal", breakTie: moreMessages };

export const conversationStore = new CollectionStore<Conversation>({
  collection: "conversations",
  label: "conversation",
  list: listConversations,
  save: saveConversation,
  remove: deleteConversation,
  make: (partial) => ({ ...newConversation(), ...partial }),
  normalize: (conversation) => conversation,
  ...collectionChannel<Conversation>(CHANNELS.conversation, (conversation) => conversation),
  ...conversationRules,
  order: (a, b) => b.updatedAt - a.updatedAt,
  stamp: stampPast,
  saveDelayMs: 0,
  // A reply being written is saved when it ends; a list read meanwhile would only repaint it.
  holdRefresh: () => Object.values(runtimeStore.get()).some((runtime) => runtime.typing),
});

export function findConversation(id: string | null): Conversation | undefined {
  return id === null ? undefined : conversationStore.items().find((c) => c.id === id);
}

/** The stamp of a change; the store keeps only the newer of two copies. */
export const changeStamp: (conversation: Conversation) => number = stampPast;

/** New messages, a fresh stamp and, while the conversation is untitled, the title they give it. */
export function touched(conversation: Conversation, messages: ChatMessage[]): Conversation {
  const next = { ...conversation, messages, updatedAt: changeStamp(conversation) };
  if (isUntitled(next)) next.title = deriveTitle(messages);
  return next;
}

export function storeAndSave(conversation: Conversation): void {
  void conversationStore.put(conversation);
}

/**
 * Reads the stored list. A conversation this window changed while the read was
 * on its way keeps its newer copy, so a save and a read crossing lose nothing.
 */
export const reloadList = (): Promise<unknown> => conversationStore.load().catch(() => {});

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
  conversationStore.show(changed);
  return storedCopy(conversationId).then((stored) => {
    const base = stored && localWins(stored, before, conversationRules) ? touched(stored, change(stored.messages)) : changed;
    storeAndSave(base);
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

/** Keeps the list in step with the other windows while at least one chat view is mounted. */
export function followListChanges(): () => void {
  followOtherWindows();
  return conversationStore.attach();
}
