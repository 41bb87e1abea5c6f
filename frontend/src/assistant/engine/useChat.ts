import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { createCell } from "../../storage/cell";
import { useModuleStore } from "../../storage/moduleStore";
import { returnToDraft } from "../references/draftReferences";
import { stripReferenceLines, withReferenceLines, type ChatReference } from "../references/referenceLines";
import { IDLE_RUNTIME, runtimeStore } from "./chatRuntime";
import { activeConversationChannel, newConversation } from "./conversations";
import {
  changeStamp,
  conversationStore,
  findConversation,
  followListChanges,
  reloadList,
  storeAndSave,
  touched,
  turnEnds,
} from "./conversationList";
import { resetAutoContinue } from "./generations";
import { forgetConversationTurns, readTurnContext, runTurn, stopTurn } from "./turnRunner";
import { requestContextNow, type RequestContext } from "./requestContext";
import type { ChatMessage, TurnAttachment } from "./turnTypes";

export const activeConversationCell = createCell<string>({
  key: "zintra.activeConversationId",
  defaultValue: "",
  parse: (text) => text.trim(),
});

/**
 * Runs `show` once a turn's reads are answered, with their answer, or two
 * frames on if they take longer. The web view paints in software, and answers
 * that arrive while it paints wait until it is done: drawing the sent message
 * after its reads lets the turn's request go out first, and the reply streams
 * while the page draws.
 */
function showAfterReads<T>(reads: Promise<T>, show: (answer?: T) => void): void {
  let done = false;
  const once = (answer?: T) => {
    if (done) return;
    done = true;
    show(answer);
  };
  void reads.then(once, () => once());
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => requestAnimationFrame(() => once()));
}

export interface UseChatOptions {
  activeId?: string | null;
  onActiveIdChange?: (id: string | null) => void;
}

export function useChat(options: UseChatOptions = {}) {
  const { items: conversations } = useSyncExternalStore(conversationStore.subscribe, conversationStore.getState);
  const [loaded, setLoaded] = useState(false);
  const runtimes = useModuleStore(runtimeStore);
  const controlled = options.onActiveIdChange !== undefined;
  const [ownActiveId, setOwnActiveId] = useState<string | null>(() => activeConversationCell.read() || null);
  const activeId = controlled ? (options.activeId ?? null) : ownActiveId;

  const setActive = useCallback(
    (id: string | null, fromUser = true) => {
      if (controlled) {
        options.onActiveIdChange?.(id);
        if (id) activeConversationCell.write(id);
        else activeConversationCell.remove();
        return;
      }
      setOwnActiveId(id);
      if (id) activeConversationCell.write(id);
      else activeConversationCell.remove();
      if (fromUser) activeConversationChannel.emit({ id });
    },
    [controlled, options.onActiveIdChange],
  );

  useEffect(() => {
    const stop = followListChanges();
    let mounted = true;
    void reloadList().then(() => mounted && setLoaded(true));
    const stopActive = controlled
      ? () => {}
      : activeConversationChannel.subscribe(({ id }) => {
          setOwnActiveId(id ?? null);
          if (id && !findConversation(id)) void reloadList();
        });
    return () => {
      mounted = false;
      stop();
      stopActive();
    };
  }, [controlled]);

  const active = conversations.find((c) => c.id === activeId);
  const runtime = (activeId && runtimes[activeId]) || IDLE_RUNTIME;

  const startTurn = (conversationId: string, messages: ChatMessage[], userText: string, context = readTurnContext()) =>
    queueMicrotask(() => void runTurn(conversationId, messages, userText, turnEnds, context));

  const sending = useRef(false);
  const send = useCallback(
    (rawText: string, extra: { references?: ChatReference[]; attachments?: TurnAttachment[] } = {}) => {
      const text = rawText.trim();
      const references = extra.references ?? [];
      const attachments = extra.attachments ?? [];
      if (text === "" && attachments.length === 0) return false;
      if (sending.current || (activeId && runtimeStore.get()[activeId]?.typing)) return false;
      resetAutoContinue();
      const message: ChatMessage = { id: `u-${Date.now()}`, role: "user", text: withReferenceLines(text, references) };
      if (references.length > 0) message.references = references;
      if (attachments.length > 0) message.attachments = attachments;
      const show = (answered: RequestContext | undefined, context: Promise<RequestContext>) => {
        sending.current = false;
        const conversation = findConversation(activeId) ?? newConversation();
        const updated = touched(conversation, [...conversation.messages, message]);
        storeAndSave(updated);
        if (updated.id !== activeId) setActive(updated.id);
        // With the reads answered, the request goes out in this task, before the page renders what changed.
        if (answered) void runTurn(updated.id, updated.messages, text, turnEnds, answered);
        else startTurn(updated.id, updated.messages, text, context);
      };
      // Read from the live stores, the context is there at once, and the request leaves with the click.
      const ready = requestContextNow();
      if (ready) {
        show(ready, Promise.resolve(ready));
        return true;
      }
      const context = readTurnContext();
      sending.current = true;
      showAfterReads(context, (answered) => show(answered, context));
      return true;
    },
    [activeId, setActive],
  );

  const sendAsNew = useCallback(
    (rawText: string) => {
      const text = rawText.trim();
      if (text === "") return;
      resetAutoContinue();
      const conversation = touched(newConversation(), [{ id: `u-${Date.now()}`, role: "user", text }]);
      storeAndSave(conversation);
      setActive(conversation.id);
      startTurn(conversation.id, conversation.messages, text);
    },
    [setActive],
  );

  const stop = useCallback((): string => {
    if (!activeId || !runtimeStore.get()[activeId]?.typing) return "";
    stopTurn(activeId);
    const conversation = findConversation(activeId);
    if (!conversation) return "";
    const lastUser = conversation.messages.map((m) => m.role).lastIndexOf("user");
    if (lastUser < 0) return "";
    const removed = conversation.messages[lastUser];
    storeAndSave({ ...conversation, messages: conversation.messages.slice(0, lastUser), updatedAt: changeStamp(conversation) });
    // The message box gets back what the user typed and chose, not the reference markup.
    returnToDraft(activeId, (removed.references ?? []) as ChatReference[]);
    return stripReferenceLines(removed.text);
  }, [activeId]);

  const retry = useCallback(() => {
    const conversation = findConversation(activeId);
    const error = activeId ? runtimeStore.get()[activeId]?.error : null;
    if (conversation && error) startTurn(conversation.id, conversation.messages, error.retryText);
  }, [activeId]);

  const continueTurn = useCallback((): boolean => {
    const conversation = findConversation(activeId);
    if (!conversation || runtimeStore.get()[conversation.id]?.typing) return false;
    const lastUser = [...conversation.messages].reverse().find((m) => m.role === "user");
    startTurn(conversation.id, conversation.messages, lastUser?.text ?? "");
    return true;
  }, [activeId]);

  const startNewChat = useCallback(() => {
    const conversation = newConversation();
    storeAndSave(conversation);
    setActive(conversation.id);
  }, [setActive]);

  const renameConversation = useCallback((id: string, title: string) => {
    const conversation = findConversation(id);
    const trimmed = title.trim();
    if (!conversation || trimmed === "" || trimmed === conversation.title) return;
    storeAndSave({ ...conversation, title: trimmed, updatedAt: changeStamp(conversation) });
  }, []);

  const togglePinned = useCallback((id: string) => {
    const conversation = findConversation(id);
    if (conversation) storeAndSave({ ...conversation, pinned: !conversation.pinned, updatedAt: changeStamp(conversation) });
  }, []);

  const removeConversation = useCallback(
    (id: string) => {
      forgetConversationTurns(id);
      conversationStore.remove(id);
      if (id === activeId) setActive(conversationStore.items()[0]?.id ?? null);
    },
    [activeId, setActive],
  );

  const delegatedConversationIds = useMemo(() => Object.keys(runtimes).filter((id) => runtimes[id].typing), [runtimes]);

  return {
    loaded,
    conversations,
    activeId: active ? activeId : null,
    messages: active?.messages ?? [],
    typing: runtime.typing,
    streamingReply: runtime.streamingReply,
    process: runtime.process,
    error: runtime.error,
    delegatedConversationIds,
    send,
    sendAsNew,
    retry,
    continueTurn,
    stop,
    startNewChat,
    switchTo: (id: string) => setActive(id),
    renameConversation,
    togglePinned,
    removeConversation,
  };
}

export type ChatView = ReturnType<typeof useChat>;
