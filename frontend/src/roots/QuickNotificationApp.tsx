// The notification window: one card at the edge of the screen that plays a
// sound, counts down, grows to fit, and offers the notice's action.
import { useLayoutEffect, useRef } from "react";
import { t } from "../appearance/i18n";
import { invoke } from "../bridge/commands";
import { noticeIconKind, type ShownNotice } from "../notifications/noticeWindow";
import { kindTone, notificationTarget } from "../notifications/notifications";
import { useNoticeWindow, type NoticeWindow } from "./useNoticeWindow";
import { windowDragHandlers } from "../widgets/windowControls";
import { classNames } from "../widgets/classNames";
import { BellIcon } from "../widgets/icons";
import "../notifications/notifications.css";
import "../notifications/noticeWindow.css";
import { useLookFromOtherWindows } from "./useLookFromOtherWindows";

function openLabel(notice: ShownNotice): string | null {
  if (notice.kind === "chat") return t("notice:openChat");
  if (notice.kind !== "center") return null;
  const source = notice.centerSource as { kind?: string; id?: string } | null | undefined;
  const target = notificationTarget({
    kind: notice.centerKind ?? "",
    source: typeof source?.kind === "string" ? { kind: source.kind, id: source.id ?? "" } : undefined,
  });
  return target?.actionLabel ?? null;
}

function Actions({ window: notices }: { window: NoticeWindow }) {
  const { notice } = notices;
  if (!notice) return null;
  if (notice.kind === "focus") {
    return (
      <div className="notice-actions">
        <button type="button" className="button button--primary" onClick={() => notices.answerNudge("backToFocus")}>
          {t("notice:backToFocus")}
        </button>
        <button type="button" className="button button--ghost" onClick={() => notices.answerNudge("snooze")}>
          {t("notice:takeBreak")}
        </button>
      </div>
    );
  }
  const label = openLabel(notice);
  if (!label) return null;
  return (
    <div className="notice-actions">
      <button type="button" className="button button--primary" data-testid="notice-open" onClick={notices.open}>
        {label}
      </button>
    </div>
  );
}

export default function QuickNotificationApp() {
  useLookFromOtherWindows();
  const notices = useNoticeWindow();
  const { notice, expanded, closing, counting, nudge } = notices;
  const card = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const frame = requestAnimationFrame(() => {
      const height = Math.max(1, Math.ceil(card.current?.getBoundingClientRect().height ?? 1));
      invoke("notification_set_height", { height }).catch(() => {});
    });
    return () => cancelAnimationFrame(frame);
  }, [notice, expanded, nudge, counting]);

  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      notices.dismiss();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [notices.dismiss]);

  return (
    <div className="overlay-root notice-root" data-testid="root-QuickNotificationApp">
      <div
        ref={card}
        className={classNames("notice-card", closing && "is-closing", expanded && "is-expanded")}
        data-testid="notice-card"
        data-kind={notice?.kind ?? ""}
        data-drag-region
        onMouseDown={windowDragHandlers.onMouseDown}
        onMouseEnter={notices.pointerEntered}
        onMouseLeave={notices.pointerLeft}
      >
        <span className={`notification-row__icon cat--${kindTone(noticeIconKind(notice))}`} aria-hidden="true">
          <BellIcon size={16} />
        </span>
        {notice ? (
          <div className="notice-body">
            <strong className="notice-title" data-testid="notice-title">
              {notice.title}
            </strong>
            {expanded ? (
              <p className="notice-message" data-testid="notice-message">
                {notice.message}
              </p>
            ) : (
              <button
                type="button"
                className="notice-message notice-message--more"
                title={t("notice:showMore")}
                onClick={notices.expand}
                data-testid="notice-message"
              >
                {notice.message}
              </button>
            )}
            {expanded && notice.kind === "focus" && nudge?.reasonSummary && <p className="notice-reason">{nudge.reasonSummary}</p>}
            <Actions window={notices} />
          </div>
        ) : (
          <p className="notice-preparing">{t("notice:preparing")}</p>
        )}
        <button
          type="button"
          className="notice-dismiss"
          aria-label={t("notice:dismiss")}
          title={t("notice:dismiss")}
          data-testid="notice-dismiss"
          onClick={notices.dismiss}
        >
          ×
        </button>
        {counting && notice && <span key={notice.id} className="notice-countdown" aria-hidden="true" />}
      </div>
    </div>
  );
}
