// The Companion page: the conversation, the error strip and the composer.
import { useEffect, useMemo, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import type { PageProps } from "../../shell/pageTypes";
import { createCell } from "../../storage/cell";
import { Header } from "../../widgets/Header";
import { AgentCards } from "../agent/AgentCards";
import { AnswerContextValue } from "../cards/CardView";
import { resetChatMode } from "../engine/chatMode";
import { useChat } from "../engine/useChat";
import { chatErrorRetryable, chatErrorText } from "./chatErrors";
import { relativeTime } from "./conversationTimes";
import { Composer } from "./Composer";
import { HistoryPanel } from "./HistoryPanel";
import { MessageList } from "./MessageViews";
import "./companion.css";

const SUGGESTIONS = ["focusToday", "planWeek", "summarizeTasks", "habits"] as const;

const tabConversation = (tabId: string) => createCell<string>({ key: `zintra.chat.tab.${tabId}`, defaultValue: "" });

/** Each workspace tab shows its own conversation again when it comes back; a seed starts a new one. */
function useTabConversation(chat: ReturnType<typeof useChat>, { tabId, seed, consumeSeed }: PageProps) {
  const restored = useRef(false);
  useEffect(() => {
    if (!chat.loaded || restored.current) return;
    restored.current = true;
    if (seed) {
      chat.sendAsNew(seed);
      consumeSeed();
      return;
    }
    const stored = tabConversation(tabId).read();
    if (stored && chat.conversations.some((c) => c.id === stored)) chat.switchTo(stored);
  }, [chat.loaded]);
  useEffect(() => {
    if (!restored.current) return;
    if (chat.activeId) tabConversation(tabId).write(chat.activeId);
    else tabConversation(tabId).remove();
  }, [chat.activeId, tabId]);
}

export default function CompanionPage(props: PageProps) {
  const { setTitle } = props;
  const chat = useChat();
  useTabConversation(chat, props);
  const active = chat.conversations.find((c) => c.id === chat.activeId);
  const title = active?.title ?? t("chat:page.newConversation");
  useEffect(() => setTitle(active ? title : undefined), [active, title, setTitle]);
  const answers = useMemo(() => ({ reply: (text: string) => chat.send(text), interactive: !chat.typing }), [chat.send, chat.typing]);
  const [historyOpen, setHistoryOpen] = useState(false);
  const shownConversation = useRef(chat.activeId);
  useEffect(() => {
    // Another conversation starts back in Chat mode, asking first.
    const previous = shownConversation.current;
    if (previous !== null && previous !== chat.activeId) resetChatMode();
    shownConversation.current = chat.activeId;
  }, [chat.activeId]);
  const empty = chat.loaded && chat.messages.length === 0 && !chat.typing;
  return (
    <div className="page companion-page" data-testid="page-companion" data-loaded={chat.loaded}>
      <Header
        title={
          <>
            <span data-testid="chat-title">{title}</span>
            {active && <span className="companion-updated">{t("chat:page.updated", { when: relativeTime(active.updatedAt) })}</span>}
          </>
        }
        actions={
          <>
            <button
              type="button"
              className="button button--ghost"
              data-testid="chat-history-toggle"
              aria-expanded={historyOpen}
              onClick={() => setHistoryOpen(!historyOpen)}
            >
              {t("chat:page.history")}
            </button>
            <button type="button" className="button button--ghost" data-testid="chat-new" onClick={chat.startNewChat}>
              {t("chat:page.newConversation")}
            </button>
          </>
        }
      />
      {historyOpen && <HistoryPanel chat={chat} onClose={() => setHistoryOpen(false)} />}
      <AnswerContextValue.Provider value={answers}>
        {empty ? (
          <div className="companion-empty" data-testid="chat-empty">
            {SUGGESTIONS.map((key) => (
              <button key={key} type="button" className="companion-suggestion" onClick={() => chat.send(t(`chat:suggestions.${key}`))}>
                {t(`chat:suggestions.${key}`)}
              </button>
            ))}
          </div>
        ) : (
          <MessageList messages={chat.messages} typing={chat.typing} streamingReply={chat.streamingReply} process={chat.process} />
        )}
      </AnswerContextValue.Provider>
      {chat.error && (
        <div className="chat-error" role="alert" data-testid="chat-error">
          <span>{chatErrorText(chat.error)}</span>
          {chatErrorRetryable(chat.error) && (
            <button type="button" className="button button--ghost" onClick={chat.retry}>
              {t("chat:error.retry")}
            </button>
          )}
        </div>
      )}
      <AgentCards busy={chat.typing} onContinue={chat.continueTurn} />
      <Composer
        draftKey={chat.activeId ?? "new"}
        typing={chat.typing}
        onSend={(text, extra) => chat.send(text, extra)}
        onStop={chat.stop}
      />
    </div>
  );
}
