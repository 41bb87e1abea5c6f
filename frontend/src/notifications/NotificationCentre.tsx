// The bell in the title bar and the notification centre it opens.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { t } from "../appearance/i18n";
import { classNames } from "../widgets/classNames";
import { BellIcon } from "../widgets/icons";
import { PopoverDialog } from "../widgets/PopoverDialog";
import { listShares, respondToShare } from "../sharing/shareCommands";
import { readShareRecord } from "../sharing/shareRecords";
import "./notifications.css";
import {
  ageLabel,
  badgeText,
  kindLabel,
  kindTone,
  openNotificationTarget,
  useNotifications,
  type NotificationRecord,
} from "./notifications";

const INVITATION_KINDS = new Set(["task_share_invite", "note_share_invite", "folder_share_invite"]);

/** The share a notification invites to, while that share still waits for an answer. */
function pendingInvitation(record: NotificationRecord, pending: ReadonlySet<string>): string | null {
  if (!INVITATION_KINDS.has(record.kind) || record.source?.kind !== "share") return null;
  return pending.has(record.source.id) ? record.source.id : null;
}

/** The ids of the shares that wait for my answer, read again each time the centre opens. */
function usePendingShares(open: boolean) {
  const [pending, setPending] = useState<ReadonlySet<string>>(new Set());
  const [answering, setAnswering] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    if (!open) return;
    let current = true;
    listShares()
      .then((shares) => {
        if (current) setPending(new Set(shares.map(readShareRecord).flatMap((share) => (share?.status === "pending" ? [share.id] : []))));
      })
      .catch((error) => console.warn("[zintra] list shares failed:", error));
    return () => {
      current = false;
    };
  }, [open]);
  const without = (set: ReadonlySet<string>, id: string) => new Set([...set].filter((entry) => entry !== id));
  const respond = async (shareId: string, action: "accept" | "decline") => {
    setAnswering((set) => new Set(set).add(shareId));
    await respondToShare(shareId, action).catch((error) => console.warn("[zintra] share respond failed:", error));
    setAnswering((set) => without(set, shareId));
    setPending((set) => without(set, shareId));
  };
  return { pending, answering, respond };
}

interface RowProps {
  record: NotificationRecord;
  now: number;
  onOpen: () => void;
  onDismiss: () => void;
  invitation: { answering: boolean; onAnswer: (action: "accept" | "decline") => void } | null;
}

function Row({ record, now, onOpen, onDismiss, invitation }: RowProps) {
  const tone = kindTone(record.kind);
  const activate = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      onOpen();
    }
  };
  return (
    <div
      className={classNames("notification-row", record.read && "is-read")}
      role="listitem"
      tabIndex={0}
      data-arrow-stop
      data-testid="notification-row"
      onClick={onOpen}
      onKeyDown={activate}
    >
      <span className={`notification-row__icon cat--${tone}`} aria-hidden="true">
        <BellIcon size={14} />
      </span>
      <span className="notification-row__text">
        <span className="notification-row__eyebrow">{kindLabel(record.kind)}</span>
        <span className="notification-row__title">{record.title}</span>
        {record.body && <span className="notification-row__body">{record.body}</span>}
        {invitation && (
          <span className="notification-row__answers" data-arrows="horizontal">
            {(["accept", "decline"] as const).map((action) => (
              <button
                key={action}
                type="button"
                className={classNames("button", action === "accept" ? "button--primary" : "button--ghost")}
                disabled={invitation.answering}
                data-testid={`notification-${action}`}
                onClick={(event) => {
                  event.stopPropagation();
                  invitation.onAnswer(action);
                }}
              >
                {t(`notifications:${action}`)}
              </button>
            ))}
          </span>
        )}
      </span>
      <span className="notification-row__side">
        <span className="notification-row__age">{ageLabel(record.createdAt, now)}</span>
        {!record.read && <span className="notification-row__dot" aria-hidden="true" />}
      </span>
      <button
        type="button"
        className="notification-row__dismiss"
        aria-label={t("notifications:dismiss")}
        title={t("notifications:dismiss")}
        onClick={(event) => {
          event.stopPropagation();
          onDismiss();
        }}
      >
        ×
      </button>
    </div>
  );
}

export function NotificationBell() {
  const { notifications, unreadCount, markRead, markAllRead, remove, removeAll } = useNotifications();
  const [open, setOpen] = useState(false);
  const shares = usePendingShares(open);
  const [now, setNow] = useState(Date.now);
  const triggerRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (open) setNow(Date.now());
  }, [open]);
  const label = unreadCount > 0 ? t("notifications:bellUnread", { count: unreadCount }) : t("notifications:bell");
  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className={classNames("bar-button notification-bell", open && "is-active")}
        aria-label={label}
        title={label}
        aria-expanded={open}
        data-testid="notification-bell"
        onClick={() => setOpen(!open)}
      >
        <BellIcon size={16} />
        {unreadCount > 0 && (
          <span className="notification-bell__badge" data-testid="notification-badge">
            {badgeText(unreadCount)}
          </span>
        )}
      </button>
      <PopoverDialog
        open={open}
        anchorRef={triggerRef}
        onClose={() => setOpen(false)}
        label={t("notifications:title")}
        className="notification-centre"
        width={460}
        align="right"
        testId="notification-centre"
      >
        <div className="notification-centre__head" data-arrows="horizontal">
          <span className="notification-centre__title">{t("notifications:title")}</span>
          {unreadCount > 0 && <span className="notification-centre__new">{t("notifications:newCount", { count: unreadCount })}</span>}
          <span className="notification-centre__spacer" />
          {unreadCount > 0 && (
            <button type="button" className="panel-text-button" onClick={markAllRead}>
              {t("notifications:markAllRead")}
            </button>
          )}
          {notifications.length > 0 && (
            <button type="button" className="panel-text-button" onClick={removeAll}>
              {t("notifications:clearAll")}
            </button>
          )}
        </div>
        {notifications.length === 0 ? (
          <p className="notification-centre__empty">{t("notifications:caughtUp")}</p>
        ) : (
          <div className="notification-centre__list" role="list" data-arrows="vertical">
            {notifications.map((record) => {
              const shareId = pendingInvitation(record, shares.pending);
              const invitation = shareId
                ? {
                    answering: shares.answering.has(shareId),
                    onAnswer: (action: "accept" | "decline") => void shares.respond(shareId, action).then(() => markRead(record.id)),
                  }
                : null;
              return (
                <Row
                  key={record.id}
                  record={record}
                  now={now}
                  invitation={invitation}
                  onOpen={() => {
                    markRead(record.id);
                    setOpen(false);
                    openNotificationTarget(record);
                  }}
                  onDismiss={() => remove(record.id)}
                />
              );
            })}
          </div>
        )}
      </PopoverDialog>
    </>
  );
}
