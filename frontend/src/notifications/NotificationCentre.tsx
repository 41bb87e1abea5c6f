// The bell in the title bar and the notification centre it opens.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { t } from "../appearance/i18n";
import { classNames } from "../widgets/classNames";
import { useDismiss } from "../widgets/dismiss";
import { useFocusReturn } from "../widgets/focusReturn";
import { BellIcon } from "../widgets/icons";
import { usePopoverPosition } from "../widgets/popover";
import "./notifications.css";
import { ageLabel, badgeText, kindLabel, openNotificationTarget, useNotifications, type NotificationRecord } from "./notifications";

const KIND_TONES: Record<string, string> = {
  task_overdue: "rose",
  reminder: "amber",
  calendar: "sky",
  finance: "teal",
  chat: "sage",
  terminal: "ink3",
  focus: "violet",
  automation: "plum",
  company_invite: "clay",
};

function Row({ record, now, onOpen, onDismiss }: { record: NotificationRecord; now: number; onOpen: () => void; onDismiss: () => void }) {
  const tone = KIND_TONES[record.kind] ?? (record.kind.includes("share") ? "teal" : "ink3");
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
  const [now, setNow] = useState(Date.now);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  useDismiss([triggerRef, panelRef], open, () => setOpen(false));
  useFocusReturn(panelRef, open);
  const style = usePopoverPosition(open, triggerRef, panelRef, { width: 460, align: "right" });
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
      {open &&
        createPortal(
          <div
            ref={panelRef}
            className="popover notification-centre"
            style={style}
            role="dialog"
            aria-label={t("notifications:title")}
            data-testid="notification-centre"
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
                {notifications.map((record) => (
                  <Row
                    key={record.id}
                    record={record}
                    now={now}
                    onOpen={() => {
                      markRead(record.id);
                      setOpen(false);
                      openNotificationTarget(record);
                    }}
                    onDismiss={() => remove(record.id)}
                  />
                ))}
              </div>
            )}
          </div>,
          document.body,
        )}
    </>
  );
}
