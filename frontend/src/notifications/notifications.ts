// In-app notifications: one store per window over the native collection, the
// page each one leads to, and the watcher that pops new ones up in the
// notification window.
import { useEffect, useSyncExternalStore } from "react";
import { formatDate } from "../appearance/format";
import { t } from "../appearance/i18n";
import { CHANNELS } from "../bridge/changeChannel";
import { emit, invoke, logFailure } from "../bridge/commands";
import { requestPage, type NavigationRequest } from "../frame/navigation";
import type { DeadlineReminderEvent, QuickNotice } from "../bridge/eventTable";
import { subscribeCrossWindow } from "../bridge/subscription";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { createCell } from "../storage/cell";
import { collectionChannel, CollectionStore, stampPast } from "../storage/collectionStore";
import { noticeWindowReadyCell } from "./noticeWindowReady";

export interface NotificationSource {
  kind: string;
  id: string;
}

export interface NotificationRecord {
  id: string;
  kind: string;
  title: string;
  body: string;
  source?: NotificationSource;
  read: boolean;
  createdAt: number;
  updatedAt: number;
}

const finite = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const text = (value: unknown) => (typeof value === "string" ? value : "");

export function normalizeNotification(input: unknown): NotificationRecord {
  const raw = (typeof input === "object" && input !== null ? input : {}) as Record<string, unknown>;
  const record: NotificationRecord = {
    id: text(raw.id),
    kind: text(raw.kind),
    title: text(raw.title),
    body: text(raw.body),
    read: raw.read === true,
    createdAt: finite(raw.createdAt),
    updatedAt: finite(raw.updatedAt),
  };
  const source = raw.source as Record<string, unknown> | undefined;
  if (typeof source === "object" && source !== null && typeof source.kind === "string") {
    record.source = { kind: source.kind, id: text(source.id) };
  }
  return record;
}

const KIND_LABELS: Record<string, string> = {
  task_overdue: "taskOverdue",
  reminder: "reminder",
  calendar: "calendar",
  finance: "finance",
  chat: "chat",
  terminal: "terminal",
  focus: "focus",
  task_share_invite: "sharedTask",
  task_share_response: "sharedTask",
  note_share_invite: "sharedNote",
  note_share_response: "sharedNote",
  folder_share_invite: "sharedProject",
  folder_share_response: "sharedProject",
  company_invite: "companyInvite",
  automation: "automation",
};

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

export const kindTone = (kind: string) => KIND_TONES[kind] ?? (kind.includes("share") ? "teal" : "ink3");

export const kindLabel = (kind: string) => t(`notifications:kind.${KIND_LABELS[kind] ?? "update"}`);

const PAGE_TARGETS = ["today", "hub", "calendar", "companion", "tasks", "notes", "finance", "focus", "terminals", "settings"];
const PAGE_ACTIONS: Record<string, string> = {
  tasks: "openTask",
  notes: "openNote",
  companion: "openChat",
  automations: "openAutomation",
  checkins: "openInvite",
  calendar: "openCalendar",
  finance: "openFinance",
  focus: "openFocus",
  terminals: "openTerminal",
};
const KIND_PAGES: Record<string, string> = { finance: "finance", calendar: "calendar", focus: "focus", chat: "companion" };

export interface NotificationTarget {
  request: NavigationRequest;
  actionLabel: string;
}

const pageTarget = (page: string, extra: Partial<NavigationRequest> = {}): NotificationTarget => ({
  request: { page, ...extra },
  actionLabel: t(`notifications:action.${PAGE_ACTIONS[page] ?? "open"}`),
});

export function notificationTarget(record: Pick<NotificationRecord, "kind" | "source">): NotificationTarget | null {
  const source = record.source;
  if (source?.kind === "task") return pageTarget("tasks", { taskId: source.id });
  if (source?.kind === "note") return pageTarget("notes", { noteId: source.id });
  if (source?.kind === "conversation") return pageTarget("companion");
  if (source?.kind === "page" && PAGE_TARGETS.includes(source.id)) return pageTarget(source.id);
  if (source?.kind === "share") return pageTarget("tasks");
  if (source?.kind === "companyInvite") return pageTarget("checkins");
  if (source?.kind === "automation") return pageTarget("automations");
  if (KIND_PAGES[record.kind]) return pageTarget(KIND_PAGES[record.kind]);
  return null;
}

export function openNotificationTarget(record: Pick<NotificationRecord, "kind" | "source">): void {
  const target = notificationTarget(record);
  if (target) requestPage(target.request);
}

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

export function ageLabel(createdAt: number, now = Date.now()): string {
  const age = Math.max(0, now - createdAt);
  if (age < MINUTE) return t("notifications:age.now");
  if (age < HOUR) return t("notifications:age.minutes", { count: Math.floor(age / MINUTE) });
  if (age < DAY) return t("notifications:age.hours", { count: Math.floor(age / HOUR) });
  const days = Math.floor(age / DAY);
  if (days === 1) return t("notifications:age.yesterday");
  if (days < 7) return t("notifications:age.days", { count: days });
  return formatDate(createdAt, { day: "numeric", month: "short" });
}

export const badgeText = (unread: number) => (unread > 9 ? "9+" : String(unread));

function randomBase36(length: number): string {
  return Array.from({ length }, () => Math.floor(Math.random() * 36).toString(36)).join("");
}

export async function listNotifications(): Promise<NotificationRecord[]> {
  return ((await invoke("notifications_list")) ?? []).map(normalizeNotification);
}

const saveNotification = (record: NotificationRecord) => invoke("notification_save", { notification: { ...record } });

const channel = collectionChannel<NotificationRecord>(CHANNELS.notifications, normalizeNotification);
const OUTSIDE_THE_STORE = "notifications-outside-store";
/** A record written without the store, told to every window's store as a change. */
const announce = (record: NotificationRecord) =>
  channel.emitChanged({ source: OUTSIDE_THE_STORE, change: { upserted: [record], removedIds: [] } });

/** With equal stamps a read copy wins: a read mark is never taken back by a list that crossed it. */
const readFirst = (local: NotificationRecord, listed: NotificationRecord) => Number(local.read) - Number(listed.read);

const store = new CollectionStore<NotificationRecord>({
  collection: "notifications",
  label: "notification",
  list: listNotifications,
  save: saveNotification,
  remove: (id) => invoke("notification_delete", { id }),
  make: (partial) => normalizeNotification(partial),
  normalize: (record) => record,
  ...channel,
  tie: "keepListed",
  breakTie: readFirst,
  // Its time always beats the stored one, even one another device's clock set ahead.
  stamp: stampPast,
  saveDelayMs: 0,
});

export async function addNotification(input: {
  id?: string;
  kind: string;
  title: string;
  body?: string;
  source?: NotificationSource;
}): Promise<void> {
  const now = Date.now();
  const record: NotificationRecord = {
    id: input.id ?? `ntf-${now}-${randomBase36(6)}`,
    kind: input.kind,
    title: input.title,
    body: input.body ?? "",
    read: false,
    createdAt: now,
    updatedAt: now,
  };
  if (input.source) record.source = input.source;
  await saveNotification(record);
  announce(record);
}

export async function markNotificationRead(id: string): Promise<void> {
  const record = (await listNotifications()).find((item) => item.id === id);
  if (!record || record.read) return;
  const saved = { ...record, read: true, updatedAt: stampPast(record) };
  await saveNotification(saved);
  announce(saved);
}

function markRead(id: string): void {
  const record = store.items().find((item) => item.id === id);
  if (record && !record.read) store.update(id, { read: true });
}

function markAllRead(): void {
  for (const record of store.items()) if (!record.read) store.update(record.id, { read: true });
}

function removeAll(): void {
  for (const record of store.items()) store.remove(record.id);
}

const remove = (id: string) => store.remove(id);
const reload = () =>
  store.load().then(
    () => {},
    () => {},
  );

export function useNotifications() {
  const current = useSyncExternalStore(store.subscribe, store.getState, store.getState);
  useEffect(() => store.attach(), []);
  return {
    notifications: current.items,
    loaded: current.loaded,
    unreadCount: current.items.filter((item) => !item.read).length,
    reload,
    markRead,
    markAllRead,
    remove,
    removeAll,
  };
}

export const desktopNotificationsCell = createCell<boolean>({
  key: "zintra.desktopNotifications",
  defaultValue: true,
  parse: (value) => value !== "false",
});

const SETTLE_MS = 100;
const READY_POLL_MS = 50;
const READY_WAIT_MS = 5_000;

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function settle(): Promise<void> {
  for (let waited = 0; !noticeWindowReadyCell.read() && waited < READY_WAIT_MS; waited += READY_POLL_MS) await pause(READY_POLL_MS);
  await pause(SETTLE_MS);
}

/** Shows the notification window, then hands it the notice once it can listen. */
export async function showQuickNotice(payload: Omit<QuickNotice, "createdAt">): Promise<void> {
  await invoke("notification_show");
  await settle();
  await emit("zintra://quick-notification", { ...payload, createdAt: Date.now() });
}

/** A finished chat reply: popped up, and kept in the notification centre. */
export async function raiseChatNotice(notice: { title: string; message: string; conversationId?: string }): Promise<void> {
  await showQuickNotice({ id: `chat-${Date.now()}`, ...notice });
  logFailure(
    addNotification({
      kind: "chat",
      title: notice.title,
      body: notice.message,
      ...(notice.conversationId ? { source: { kind: "conversation", id: notice.conversationId } } : {}),
    }),
    "record chat notification",
  );
}

export const onQuickNotice = (callback: (notice: QuickNotice) => void) => subscribeCrossWindow("zintra://quick-notification", callback);

/** Shows the notification window, then tells it which reminders are due once it can listen. */
export async function showDeadlineReminder(payload: DeadlineReminderEvent): Promise<void> {
  await invoke("notification_show");
  await settle();
  await emit("zintra://deadline-reminder", payload);
}

const PRODUCER_KINDS = ["reminder", "task_overdue", "chat"];

/** Pops up notifications that arrive while the user works; kinds with their own producer are left to it. */
export function startPopUpWatcher(): () => void {
  let seen: Set<string> | null = null;
  let running = false;
  let again = false;
  let stopped = false;
  const check = async (): Promise<void> => {
    if (running) {
      again = true;
      return;
    }
    running = true;
    try {
      const list = await listNotifications();
      if (stopped) return;
      if (seen === null) {
        seen = new Set(list.map((item) => item.id));
      } else {
        for (const item of list) {
          if (seen.has(item.id)) continue;
          seen.add(item.id);
          if (item.read || PRODUCER_KINDS.includes(item.kind) || !desktopNotificationsCell.read()) continue;
          logFailure(
            showQuickNotice({
              id: item.id,
              title: item.title,
              message: item.body,
              centerKind: item.kind,
              centerSource: item.source ?? null,
            }),
            "pop notification toast",
          );
        }
      }
    } catch (error) {
      console.warn("[zintra] list notifications failed:", error);
    } finally {
      running = false;
      if (again && !stopped) {
        again = false;
        void check();
      }
    }
  };
  void check();
  const stops = [onWorkspaceChanged("notifications", () => void check()), channel.onChanged(() => void check())];
  return () => {
    stopped = true;
    stops.forEach((stop) => stop());
  };
}
