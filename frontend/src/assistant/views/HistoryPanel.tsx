// The conversation history: search, pinned and recent threads, and per-row
// pin, rename and delete.
import { useRef, useState, type KeyboardEvent } from "react";
import { t } from "../../appearance/i18n";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { useDismiss } from "../../widgets/dismiss";
import type { ChatView } from "../engine/useChat";
import type { Conversation } from "../engine/conversations";
import { filterConversations, relativeTime } from "./conversationTimes";

function Row({ conversation, chat, onChosen }: { conversation: Conversation; chat: ChatView; onChosen(): void }) {
  const [renaming, setRenaming] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);
  const thinking = chat.delegatedConversationIds.includes(conversation.id);
  const choose = () => {
    chat.switchTo(conversation.id);
    onChosen();
  };
  const commitRename = () => {
    if (renaming !== null) chat.renameConversation(conversation.id, renaming);
    setRenaming(null);
  };
  const onRenameKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") commitRename();
    if (event.key === "Escape") setRenaming(null);
  };
  return (
    <li className={conversation.id === chat.activeId ? "chat-history__row is-active" : "chat-history__row"} data-testid="chat-history-row">
      {renaming !== null ? (
        <input
          className="chat-history__rename"
          autoFocus
          value={renaming}
          aria-label={t("chat:history.rename")}
          onChange={(event) => setRenaming(event.target.value)}
          onKeyDown={onRenameKey}
          onBlur={commitRename}
        />
      ) : (
        <button type="button" className="chat-history__choose" onClick={choose}>
          {conversation.pinned && (
            <span className="chat-history__pin" aria-hidden="true">
              •
            </span>
          )}
          <span className="chat-history__title">{conversation.title}</span>
          <span className="chat-history__when">{thinking ? t("chat:history.thinking") : relativeTime(conversation.updatedAt)}</span>
        </button>
      )}
      <span className="chat-history__actions">
        <button type="button" className="chat-action" onClick={() => chat.togglePinned(conversation.id)}>
          {conversation.pinned ? t("chat:history.unpin") : t("chat:history.pin")}
        </button>
        <button type="button" className="chat-action" onClick={() => setRenaming(conversation.title)}>
          {t("chat:history.rename")}
        </button>
        <button type="button" className="chat-action" onClick={() => setDeleting(true)}>
          {t("chat:history.delete")}
        </button>
      </span>
      <ConfirmDialog
        open={deleting}
        title={t("chat:history.deleteTitle")}
        message={t("chat:history.deleteMessage")}
        confirmLabel={t("chat:history.delete")}
        onConfirm={() => {
          setDeleting(false);
          chat.removeConversation(conversation.id);
        }}
        onCancel={() => setDeleting(false)}
      />
    </li>
  );
}

export function HistoryPanel({ chat, onClose }: { chat: ChatView; onClose(): void }) {
  const [query, setQuery] = useState("");
  const shown = filterConversations(chat.conversations, query);
  const sections = [
    { key: "pinned", list: shown.filter((c) => c.pinned) },
    { key: "recents", list: shown.filter((c) => !c.pinned) },
  ].filter((section) => section.list.length > 0);
  const panel = useRef<HTMLDivElement>(null);
  // The toggle closes the panel itself; a delete confirmation sits above the page, not in the panel.
  useDismiss([panel], true, onClose, { escape: false, ignoreSelector: '[data-testid="chat-history-toggle"], .scrim' });
  return (
    <div className="chat-history" data-testid="chat-history" ref={panel}>
      <input
        type="search"
        className="chat-history__search"
        placeholder={t("chat:history.search")}
        aria-label={t("chat:history.search")}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      <button
        type="button"
        className="button button--ghost"
        onClick={() => {
          chat.startNewChat();
          onClose();
        }}
      >
        {t("chat:page.newConversation")}
      </button>
      {sections.length === 0 && (
        <p className="chat-history__empty">{query.trim() ? t("chat:history.noMatches") : t("chat:history.noThreads")}</p>
      )}
      {sections.map((section) => (
        <section key={section.key}>
          <h2 className="eyebrow">{t(`chat:history.${section.key}`)}</h2>
          <ul className="chat-history__list">
            {section.list.map((conversation) => (
              <Row key={conversation.id} conversation={conversation} chat={chat} onChosen={onClose} />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
