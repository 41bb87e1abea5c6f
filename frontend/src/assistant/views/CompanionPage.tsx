// The Companion page: the conversation, the error strip and the composer.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { t } from "../../appearance/i18n";
import type { PageProps } from "../../frame/pageTypes";
import { setTabAttention } from "../../frame/overlays";
import { createCell } from "../../storage/cell";
import { Header } from "../../widgets/Header";
import { AgentCards } from "../agent/AgentCards";
import { AnswerContextValue } from "../cards/CardView";
import { resetChatMode } from "../engine/chatMode";
import { keepWorkspaceLive } from "../engine/requestContext";
import { activeConversationCell, useChat, type ChatView } from "../engine/useChat";
import { chatErrorRetryable, chatErrorText } from "./chatErrors";
import { relativeTime } from "./conversationTimes";
import { Composer } from "./Composer";
import { HistoryPanel } from "./HistoryPanel";
import { MessageList } from "./MessageViews";
import "./companion.css";

const SUGGESTIONS = ["focusToday", "planWeek", "summarizeTasks", "habits"] as const;
const QUOTATIONS = 5;

/** A short saying about starting work, chosen again for each conversation, and four ways to begin. */
function EmptyState({ conversationId, onSuggest }: { conversationId: string | null; onSuggest(text: string): void }) {
  const quotation = useMemo(() => Math.floor(Math.random() * QUOTATIONS), [conversationId]);
  return (
    <div className="companion-empty" data-testid="chat-empty">
      <figure className="companion-quote">
        <blockquote>{t(`chat:quotes.${quotation}.text`)}</blockquote>
        <figcaption>{t(`chat:quotes.${quotation}.author`)}</figcaption>
      </figure>
      <div className="companion-suggestions">
        {SUGGESTIONS.map((key) => (
          <button key={key} type="button" className="companion-suggestion" onClick={() => onSuggest(t(`chat:suggestions.${key}`))}>
            {t(`chat:suggestions.${key}`)}
          </button>
        ))}
      </div>
    </div>
  );
}

const isShown = (element: HTMLElement | null) => !!element && element.closest("[hidden]") === null && element.getClientRects().length > 0;

/** A reply that finishes while the page's tab is out of sight flags the tab until it is seen. */
function useTabAttention(tabId: string | undefined, typing: boolean, page: RefObject<HTMLDivElement>) {
  const wasTyping = useRef(typing);
  useEffect(() => {
    const finished = wasTyping.current && !typing;
    wasTyping.current = typing;
    if (tabId && finished && !isShown(page.current)) setTabAttention(tabId, true);
  }, [typing]);
  useEffect(() => {
    const element = page.current;
    if (!tabId) return;
    const observer =
      element && typeof IntersectionObserver !== "undefined"
        ? new IntersectionObserver((entries) => {
            if (entries.some((entry) => entry.isIntersecting)) setTabAttention(tabId, false);
          })
        : null;
    if (element) observer?.observe(element);
    return () => {
      observer?.disconnect();
      setTabAttention(tabId, false);
    };
  }, [tabId]);
}

const tabConversation = (tabId: string) => createCell<string>({ key: `zintra.chat.tab.${tabId}`, defaultValue: "" });

export interface CompanionProps {
  /** Sent as a new conversation once the list is loaded. */
  initialSeed?: string;
  onConsumeSeed?: () => void;
  /** Given together by a workspace pane, which then owns the conversation shown. */
  conversationId?: string;
  onConversationChange?: (id: string | null) => void;
  tabId?: string;
  onTitleChange?: (title: string | undefined) => void;
}

/**
 * Which conversation a tab shows when its entry names none: on mount the tab's
 * own; in a pane-owned tab, first the one last chosen in any window (a notice's
 * "Open chat" or the quick window choose it), also when a later visit to the
 * page arrives without one.
 */
function useTabConversation(chat: ChatView, props: CompanionProps, controlled: boolean) {
  const { tabId, conversationId, initialSeed, onConsumeSeed } = props;
  const settled = useRef(false);
  const entryResolved = useRef(false);
  const sentSeed = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (!chat.loaded) return;
    const mounting = !settled.current;
    settled.current = true;
    // A seed may also come with a later visit to a page already shown; each is sent once.
    if (!initialSeed) sentSeed.current = undefined;
    else if (sentSeed.current !== initialSeed) {
      sentSeed.current = initialSeed;
      entryResolved.current = true;
      chat.sendAsNew(initialSeed);
      onConsumeSeed?.();
      return;
    }
    if (conversationId !== undefined) {
      entryResolved.current = false;
      return;
    }
    if (entryResolved.current || (!mounting && !controlled)) return;
    entryResolved.current = true;
    const own = tabId ? tabConversation(tabId).read() : "";
    const candidates = controlled ? [activeConversationCell.read(), own] : [own];
    const shown = candidates.find((id) => id && chat.conversations.some((c) => c.id === id));
    if (shown && shown !== chat.activeId) chat.switchTo(shown);
  }, [chat.loaded, conversationId, initialSeed]);
  useEffect(() => {
    if (!settled.current || !tabId) return;
    if (chat.activeId) tabConversation(tabId).write(chat.activeId);
    else tabConversation(tabId).remove();
  }, [chat.activeId, tabId]);
}

/** The page as a workspace tab shows it: the tab's entry owns its conversation. */
export default function CompanionPage({ tabId, context, seed, updateContext, consumeSeed, setTitle }: PageProps) {
  const onConversationChange = useCallback((id: string | null) => updateContext({ conversationId: id ?? undefined }), [updateContext]);
  return (
    <Companion
      tabId={tabId}
      conversationId={context.conversationId}
      onConversationChange={onConversationChange}
      initialSeed={seed}
      onConsumeSeed={consumeSeed}
      onTitleChange={setTitle}
    />
  );
}

export function Companion(props: CompanionProps) {
  const { onTitleChange, tabId } = props;
  const controlled = props.onConversationChange !== undefined;
  const chat = useChat(controlled ? { activeId: props.conversationId ?? null, onActiveIdChange: props.onConversationChange } : {});
  useTabConversation(chat, props, controlled);
  const active = chat.conversations.find((c) => c.id === chat.activeId);
  const title = active?.title ?? t("chat:page.newConversation");
  useEffect(() => onTitleChange?.(active ? title : undefined), [active, title, onTitleChange]);
  const answers = useMemo(() => ({ reply: (text: string) => chat.send(text), interactive: !chat.typing }), [chat.send, chat.typing]);
  const [historyOpen, setHistoryOpen] = useState(false);
  const pageRef = useRef<HTMLDivElement>(null);
  useTabAttention(tabId, chat.typing, pageRef);
  useEffect(keepWorkspaceLive, []);
  const shownConversation = useRef(chat.activeId);
  useEffect(() => {
    // Another conversation starts back in Chat mode, asking first.
    const previous = shownConversation.current;
    if (previous !== null && previous !== chat.activeId) resetChatMode();
    shownConversation.current = chat.activeId;
  }, [chat.activeId]);
  const empty = chat.loaded && chat.messages.length === 0 && !chat.typing;
  return (
    <div className="page companion-page" ref={pageRef} data-testid="page-companion" data-loaded={chat.loaded}>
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
        <div className="companion-body">
          {empty ? (
            <EmptyState conversationId={chat.activeId} onSuggest={(text) => chat.send(text)} />
          ) : (
            <MessageList messages={chat.messages} typing={chat.typing} streamingReply={chat.streamingReply} process={chat.process} />
          )}
        </div>
      </AnswerContextValue.Provider>
      <div className="chat-error-slot">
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
      </div>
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
