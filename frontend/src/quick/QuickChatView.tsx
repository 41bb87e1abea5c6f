// The quick window's chat: the active conversation, a strip of module
// buttons, and a compact composer.
import { useEffect, useMemo, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { AnswerContextValue } from "../assistant/cards/CardView";
import type { ChatView } from "../assistant/engine/useChat";
import { chatErrorRetryable, chatErrorText } from "../assistant/views/chatErrors";
import { relativeTime } from "../assistant/views/conversationTimes";
import { ReferenceChips } from "../assistant/views/Composer";
import { useDraftReferences } from "../assistant/references/draftReferences";
import { requestPage } from "../frame/navigation";
import { createModuleStore, useModuleStore } from "../storage/moduleStore";
import { useSharedTaskSummary } from "../tasks/taskSummary";
import { ChevronIcon } from "../widgets/icons";
import { InputRow, shrinkInput, WindowButtons, type QuickViewProps } from "./QuickChrome";
import { moduleSummary, stripSummary, type ModuleSummary } from "./quickModules";

const QUICK_BOTTOM_THRESHOLD = 32;

// The message list and the reply rendering it draws with load once the window is shown,
// or once the conversation it would show has messages: a page that stays hidden with
// nothing to show never needs them. Loaded ahead, they draw with the first frame.
type MessageListView = typeof import("../assistant/views/MessageViews").MessageList;
const messageList = createModuleStore<MessageListView | null>(null);
let messageListLoad: Promise<void> | null = null;

export function preloadMessageList(): void {
  messageListLoad ??= import("../assistant/views/MessageViews").then(
    ({ MessageList }) => messageList.set(() => MessageList),
    (error) => {
      messageListLoad = null; // the next show tries again
      console.warn("[zintra] load the quick window's message list failed:", error);
    },
  );
}

function ConversationPicker({ chat }: { chat: ChatView }) {
  const [open, setOpen] = useState(false);
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open]);
  const active = chat.conversations.find((c) => c.id === chat.activeId);
  const choose = (action: () => void) => {
    action();
    setOpen(false);
  };
  return (
    <div className="quick-picker" ref={menu}>
      <button type="button" className="quick-picker-button" aria-expanded={open} data-testid="quick-picker" onClick={() => setOpen(!open)}>
        <span className="quick-picker-title">{active?.title ?? t("quick:askZintra")}</span>
        <ChevronIcon size={14} open={open} />
      </button>
      {open && (
        <div className="quick-menu" role="menu" aria-label={t("quick:conversations")}>
          <button type="button" role="menuitem" className="quick-menu-item" onClick={() => choose(chat.startNewChat)}>
            {t("quick:newChat")}
          </button>
          {chat.conversations.map((conversation) => (
            <button
              key={conversation.id}
              type="button"
              role="menuitemradio"
              aria-checked={conversation.id === chat.activeId}
              className="quick-menu-item"
              onClick={() => choose(() => chat.switchTo(conversation.id))}
            >
              <span className="quick-menu-title">{conversation.title}</span>
              <span className="quick-menu-time">{relativeTime(conversation.updatedAt)}</span>
              {conversation.id === chat.activeId && <span aria-hidden="true">✓</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

function ModuleButtons({ summary, onTodos, onNotes }: { summary: ModuleSummary; onTodos(): void; onNotes(): void }) {
  return (
    <nav className="quick-modules">
      <button type="button" className="quick-module" data-testid="quick-todos" onClick={onTodos}>
        {summary.overdueCount > 0 && <span className="quick-warning-dot" title={t("quick:overdueDot")} />}
        {t("quick:todoCount", { count: summary.taskCount })}
      </button>
      <button type="button" className="quick-module" data-testid="quick-notes" onClick={onNotes}>
        {t("quick:notesButton")}
      </button>
      <button type="button" className="quick-module" onClick={() => requestPage({ page: "today" })}>
        {t("quick:today", { label: summary.todayLabel })}
      </button>
    </nav>
  );
}

/**
 * The strip's figures come from the main window's tasks, asked for at each show (the strip
 * is drawn from the window's first show on): the page loads hidden at start-up, beside the
 * main window in the same web process, and a list of its own would hold a second copy of
 * the whole collection there.
 */
function ModuleStrip({ shownCount, ...props }: { shownCount: number; onTodos(): void; onNotes(): void }) {
  const shared = useSharedTaskSummary(true, shownCount);
  const summary = useMemo(() => (shared ? stripSummary(shared) : moduleSummary([])), [shared]);
  return <ModuleButtons summary={summary} {...props} />;
}

interface Props extends QuickViewProps {
  chat: ChatView;
  /** How many times the window has been shown for the prompt. */
  shownCount: number;
  onView(view: "todos" | "notes"): void;
}

export function QuickChatView({ chat, shownCount, input, inputRef, setInput, onView, onHide }: Props) {
  const answers = useMemo(() => ({ reply: (text: string) => chat.send(text), interactive: !chat.typing }), [chat.send, chat.typing]);
  const empty = chat.messages.length === 0 && !chat.typing && chat.streamingReply === "" && !chat.error;
  const { references, removeAt, clear } = useDraftReferences(chat.activeId ?? "new");
  const MessageList = useModuleStore(messageList);
  useEffect(preloadMessageList, []);
  const submit = () => {
    if (input.trim() === "" || chat.typing || !chat.loaded || !chat.send(input.trim(), { references })) return;
    clear();
    setInput("");
    shrinkInput(inputRef);
  };
  return (
    <section className="quick-view" data-testid="quick-chat">
      <header className="quick-header">
        <ConversationPicker chat={chat} />
        <WindowButtons onHide={onHide} />
      </header>
      <ModuleStrip shownCount={shownCount} onTodos={() => onView("todos")} onNotes={() => onView("notes")} />
      <div className="quick-body">
        {chat.error ? (
          <div className="chat-error" role="alert" data-testid="quick-error">
            <span>{chatErrorText(chat.error)}</span>
            {chatErrorRetryable(chat.error) && (
              <button type="button" className="button button--ghost" onClick={chat.retry}>
                {t("quick:retry")}
              </button>
            )}
          </div>
        ) : empty ? (
          <div className="quick-empty" data-testid="quick-empty">
            <strong>{t("quick:emptyTitle")}</strong>
            <p>{t("quick:emptyText")}</p>
          </div>
        ) : (
          <AnswerContextValue.Provider value={answers}>
            {MessageList && (
              <MessageList
                messages={chat.messages}
                typing={chat.typing}
                streamingReply={chat.streamingReply}
                process={chat.process}
                bottomThreshold={QUICK_BOTTOM_THRESHOLD}
                keepDistanceFromBottom
              />
            )}
          </AnswerContextValue.Provider>
        )}
      </div>
      <ReferenceChips references={references} onRemove={removeAt} />
      <InputRow
        inputRef={inputRef}
        value={input}
        placeholder={t("quick:placeholder")}
        testId="quick-input"
        stacked
        onChange={setInput}
        onSubmit={submit}
        leading={
          <button type="button" className="button button--ghost quick-continue" onClick={() => requestPage({ page: "companion" })}>
            {t("quick:continueInCompanion")}
          </button>
        }
        trailing={
          <button
            type="button"
            className="button button--primary"
            data-testid="quick-send"
            disabled={input.trim() === "" || chat.typing || !chat.loaded}
            onClick={submit}
          >
            {t("quick:send")}
          </button>
        }
      />
    </section>
  );
}
