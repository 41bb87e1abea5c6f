// The notification window's state: one notice at a time, its 12-second
// countdown, the exit, and what dismissing means for reminders and nudges.
import { useCallback, useEffect, useRef, useState } from "react";
import { applyStoredLook } from "../appearance/theme";
import { activeConversationChannel } from "../assistant/engine/conversations";
import { activeConversationCell } from "../assistant/engine/useChat";
import { invoke, logFailure } from "../bridge/commands";
import { requestPage, type NavigationRequest } from "../frame/navigation";
import { subscribeCrossWindow } from "../bridge/subscription";
import { markRemindersFired } from "../tasks/deadlineScheduler";
import {
  AUTO_DISMISS_MS,
  deadlineNoticeOf,
  EXIT_MS,
  INITIAL_HEIGHT,
  nudgeNoticeOf,
  quickNoticeOf,
  readNudge,
  withReminderIds,
  type FocusNudgeNotice,
  type ShownNotice,
} from "../notifications/noticeWindow";
import { markNotificationRead, notificationTarget } from "../notifications/notifications";
import { noticeWindowReadyCell } from "../notifications/noticeWindowReady";
import soundUrl from "../notifications/notification-sound.mp3";

const setHeight = (height: number) => invoke("notification_set_height", { height }).catch(() => {});

function useNoticeSound(): () => void {
  const audio = useRef<HTMLAudioElement | null>(null);
  useEffect(() => {
    const element = new Audio(soundUrl);
    element.preload = "auto";
    audio.current = element;
    return () => {
      element.pause();
      audio.current = null;
    };
  }, []);
  return useCallback(() => {
    const element = audio.current;
    if (!element) return;
    try {
      element.currentTime = 0;
      void element.play()?.catch(() => {});
    } catch {
      // A refused playback only costs the sound.
    }
  }, []);
}

function openInMain(request: NavigationRequest): void {
  requestPage(request);
  logFailure(invoke("focus_main"), "focus main");
}

export function useNoticeWindow() {
  const [notice, setNotice] = useState<ShownNotice | null>(null);
  const [expanded, setExpanded] = useState(false);
  const [closing, setClosing] = useState(false);
  const [counting, setCounting] = useState(false);
  const [nudge, setNudge] = useState<FocusNudgeNotice | null>(null);
  const nudgeRef = useRef<FocusNudgeNotice | null>(null);
  const pendingReminders = useRef<string[]>([]);
  const countdownTimer = useRef<number | undefined>(undefined);
  const exitTimer = useRef<number | undefined>(undefined);
  const dismissRef = useRef<() => void>(() => {});
  const playSound = useNoticeSound();

  const rememberNudge = (next: FocusNudgeNotice | null) => {
    nudgeRef.current = next;
    setNudge(next);
  };

  const clearTimers = () => {
    window.clearTimeout(countdownTimer.current);
    window.clearTimeout(exitTimer.current);
  };

  const startCountdown = useCallback(() => {
    window.clearTimeout(countdownTimer.current);
    setCounting(true);
    countdownTimer.current = window.setTimeout(() => dismissRef.current(), AUTO_DISMISS_MS);
  }, []);

  const stopCountdown = useCallback(() => {
    window.clearTimeout(countdownTimer.current);
    setCounting(false);
  }, []);

  const show = useCallback(
    (next: ShownNotice) => {
      clearTimers();
      logFailure(invoke("notification_show"), "show notification window");
      setNotice(next);
      setExpanded(false);
      setClosing(false);
      void setHeight(INITIAL_HEIGHT);
      startCountdown();
    },
    [startCountdown],
  );

  const close = useCallback((followUp?: () => void) => {
    clearTimers();
    setCounting(false);
    setClosing(true);
    exitTimer.current = window.setTimeout(() => {
      followUp?.();
      logFailure(invoke("notification_hide"), "hide notification window");
    }, EXIT_MS);
  }, []);

  const answerNudge = useCallback(
    (action: "backToFocus" | "snooze" | "dismiss") => {
      close();
      const request = action === "snooze" ? { action, snoozeMinutes: 5 } : { action };
      logFailure(invoke("focus_acknowledge_nudge", { request }), "acknowledge focus nudge");
      rememberNudge(null);
    },
    [close],
  );

  const dismiss = useCallback(() => {
    if (nudgeRef.current) {
      answerNudge("dismiss");
      return;
    }
    const reminders = pendingReminders.current;
    if (reminders.length > 0) {
      pendingReminders.current = [];
      logFailure(markRemindersFired(reminders), "acknowledge deadline reminders");
    }
    close();
  }, [answerNudge, close]);
  dismissRef.current = dismiss;

  const open = useCallback(() => {
    if (!notice) return;
    if (notice.kind === "chat") {
      if (notice.conversationId) {
        activeConversationCell.write(notice.conversationId);
        activeConversationChannel.emit({ id: notice.conversationId });
      }
      close(() => openInMain({ page: "companion" }));
      return;
    }
    const target = notice.kind === "center" ? notificationTarget({ kind: notice.centerKind ?? "", source: sourceOf(notice) }) : null;
    if (!target) return;
    logFailure(markNotificationRead(notice.id), "mark notification read");
    close(() => openInMain(target.request));
  }, [notice, close]);

  const expand = useCallback(() => {
    setExpanded(true);
    stopCountdown();
  }, [stopCountdown]);

  const pointerEntered = useCallback(() => {
    if (notice && !expanded && !closing) stopCountdown();
  }, [notice, expanded, closing, stopCountdown]);

  const pointerLeft = useCallback(() => {
    if (notice && !expanded && !closing) startCountdown();
  }, [notice, expanded, closing, startCountdown]);

  useEffect(() => {
    noticeWindowReadyCell.write(true);
    const notReady = () => noticeWindowReadyCell.remove();
    window.addEventListener("pagehide", notReady);
    return () => {
      window.removeEventListener("pagehide", notReady);
      notReady();
    };
  }, []);

  useEffect(() => {
    const stops = [
      subscribeCrossWindow("zintra://notification-shown", () => {
        noticeWindowReadyCell.write(true);
        applyStoredLook();
        window.clearTimeout(exitTimer.current);
        void setHeight(INITIAL_HEIGHT);
      }),
      subscribeCrossWindow("zintra://notification-hidden", () => {
        clearTimers();
        setNotice(null);
        setExpanded(false);
        setClosing(false);
        setCounting(false);
        rememberNudge(null);
        pendingReminders.current = [];
      }),
      subscribeCrossWindow("zintra://deadline-reminder", (event) => {
        playSound();
        pendingReminders.current = withReminderIds(pendingReminders.current, event);
        rememberNudge(null);
        show(deadlineNoticeOf(event));
      }),
      subscribeCrossWindow("zintra://focus-guard-nudge", (payload) => {
        playSound();
        const next = readNudge(payload);
        rememberNudge(next);
        show(nudgeNoticeOf(next));
      }),
      subscribeCrossWindow("zintra://quick-notification", (payload) => {
        playSound();
        rememberNudge(null);
        show(quickNoticeOf(payload));
      }),
    ];
    return () => {
      stops.forEach((stop) => stop());
      clearTimers();
    };
  }, [playSound, show]);

  return { notice, expanded, closing, counting, nudge, dismiss, open, expand, answerNudge, pointerEntered, pointerLeft };
}

function sourceOf(notice: ShownNotice): { kind: string; id: string } | undefined {
  const source = notice.centerSource as { kind?: unknown; id?: unknown } | null | undefined;
  return source && typeof source.kind === "string" ? { kind: source.kind, id: typeof source.id === "string" ? source.id : "" } : undefined;
}

export type NoticeWindow = ReturnType<typeof useNoticeWindow>;
