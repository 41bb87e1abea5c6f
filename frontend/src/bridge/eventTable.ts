// Every cross-window event with its payload. The native events mirror the
// program's event declarations (a test compares them with the list the native
// build writes); the page events are the ones windows send one another through
// the shell. `listen`, `emit` and `emitTo` accept only these names.

/** A window's request that the main shell show a page. */
export interface NavigationRequest {
  page: string;
  seed?: string;
  taskId?: string;
  noteId?: string;
  folderId?: string;
  returnFolderId?: string;
  automationId?: string;
  deckId?: string;
  deckReview?: boolean;
  settingsSection?: string;
  categoryIntent?: string;
  /** Set by `requestPage`, so the main window can tell its own request arriving a second time. */
  requestId?: string;
}

export interface WorkspaceChangedEvent {
  collection: string;
  objectId?: string | null;
  op?: string;
}

export interface NoteCollabEvent {
  noteId: string;
  kind: "reset" | "frame" | "closed";
  /** Padded standard Base64, only with frames. */
  data?: string;
}

/** One event of a streamed chat reply; `id` is the chat stream id `chat_stream` returned. */
export type ChatStreamEvent = { kind: string; id: string } & Record<string, unknown>;

export interface TerminalEvent {
  paneId: string;
  kind: "output" | "activity" | "finished" | "exit";
  /** Output bytes, only with "output": as they are where the app's web process extension handed them over, else in padded standard Base64. */
  data?: string | Uint8Array;
  /** The shell's exit status, with "exit" when it was known. */
  code?: number;
  /** With "activity": whether the shell now runs something. */
  busy?: boolean;
}

/** How an update download goes, told to the window that started it under the id it gave. */
export interface UpdateDownloadEvent {
  id: string;
  stage: "started" | "progress" | "finished";
  /** With "started", when the server announced the size. */
  contentLength?: number;
  /** With "progress": the bytes of this piece. */
  chunkLength?: number;
}

export interface QuickShownEvent {
  passive: boolean;
  mode: string;
}

export interface DictationInsertRequest {
  turn: unknown;
  text: string;
  window: string | null;
}

/** A notice for the notification window; `createdAt` is set when it is raised. */
export interface QuickNotice {
  id?: string;
  title?: string;
  message?: string;
  conversationId?: string;
  centerKind?: string;
  centerSource?: unknown;
  createdAt: number;
}

/** The timed tasks whose reminder is due, from the main window's scheduler. */
export interface DeadlineReminderEvent {
  tasks: { id: string; title: string; scheduleDate: string; scheduleTime: string; offsetMinutes: number }[];
  createdAt: number;
}

export interface DictationStateEvent {
  phase: "idle" | "recording" | "transcribing" | "error";
  locked: boolean;
  message?: string;
  text?: string;
}

export interface VoiceCaptureStatusEvent {
  kind: "idle" | "connecting" | "listening" | "thinking" | "speaking" | "error";
  message: string;
  detail?: string;
  code?: string;
}

/** The main window's tasks as the quick window's strip shows them. */
export interface TaskSummary {
  openCount: number;
  overdueCount: number;
  /** The earliest deadline of an open task, and whether it has passed; null when no open task has one. */
  earliest: { due: number; overdue: boolean } | null;
}

/** What every change channel sends: the channel's own detail and the sender's id. */
export type ChangeEvent = { sourceId: string } & Record<string, unknown>;

/** An event's payload; only the type matters. */
export interface Payload<T> {
  readonly __payload?: T;
}

const payload = <T>(): Payload<T> => ({});

export const NATIVE_EVENTS = {
  "zintra://workspace-changed": payload<WorkspaceChangedEvent>(),
  "zintra://note-collab": payload<NoteCollabEvent>(),
  "zintra://quick-shown": payload<QuickShownEvent>(),
  "zintra://quick-hidden": payload<null>(),
  "zintra://notification-shown": payload<null>(),
  "zintra://notification-hidden": payload<null>(),
  "zintra://chat-stream": payload<ChatStreamEvent>(),
  "zintra://terminal": payload<TerminalEvent>(),
  "zintra://agent-command-output": payload<{ id: string; text: string }>(),
  "zintra://dictation-state": payload<DictationStateEvent>(),
  "zintra://dictation-insert": payload<DictationInsertRequest>(),
  "zintra://voice-capture-status": payload<VoiceCaptureStatusEvent>(),
  "zintra://voice-audio": payload<{ itemId: string; data: string }>(),
  "zintra://voice-transcript": payload<{ role: "user" | "assistant"; text: string; final: boolean }>(),
  "zintra://voice-tool": payload<{ name: string; status: "running" | "done" | "error" }>(),
  "zintra://voice-flush": payload<{ itemId: string }>(),
  "zintra://focus-state-changed": payload<Record<string, unknown>>(),
  "zintra://focus-guard-nudge": payload<Record<string, unknown>>(),
  "zintra://focus-shield-engaged": payload<Record<string, unknown>>(),
  "zintra://focus-shield-released": payload<null>(),
  "zintra://update-download": payload<UpdateDownloadEvent>(),
} as const;

/**
 * Native events this front end already listens to whose sender comes with a
 * later part of the program; the contract test fails once the native side
 * declares one, so that it moves into the table above.
 */
export const NATIVE_EVENTS_AHEAD = {} as const;

export const PAGE_EVENTS = {
  "zintra://navigate": payload<NavigationRequest>(),
  "zintra://quick-notification": payload<QuickNotice>(),
  "zintra://deadline-reminder": payload<DeadlineReminderEvent>(),
  "zintra://tasks-summary-wanted": payload<null>(),
  "zintra://tasks-summary": payload<TaskSummary>(),
  "zintra://open-side-chat": payload<unknown>(),
  "zintra://theme-changed": payload<"light" | "dark">(),
  "zintra://palette-changed": payload<string>(),
  "zintra://theme-palette-changed": payload<string>(),
  "zintra://locale-changed": payload<ChangeEvent>(),
  "zintra://notifications-changed": payload<ChangeEvent>(),
  "zintra://conversations-updated": payload<ChangeEvent>(),
  "zintra://active-conversation-changed": payload<ChangeEvent>(),
  "zintra://chat-runtime-changed": payload<{ sourceId: string; conversationId: string; runtime: unknown }>(),
  "zintra://chat-reference-added": payload<{ sourceId: string; reference: unknown }>(),
  "zintra://note-ai-activity": payload<{ noteId: string | null; title: string | null; at: number } | null>(),
  "zintra://tasks-changed": payload<ChangeEvent>(),
  "zintra://task-overlays-changed": payload<ChangeEvent>(),
  "zintra://habits-changed": payload<ChangeEvent>(),
  "zintra://automations-changed": payload<ChangeEvent>(),
  "zintra://flashcards-changed": payload<ChangeEvent>(),
  "zintra://folders-changed": payload<ChangeEvent>(),
  "zintra://folder-items-changed": payload<ChangeEvent>(),
  "zintra://folder-links-changed": payload<ChangeEvent>(),
  "zintra://folder-dates-changed": payload<ChangeEvent>(),
  "zintra://folder-expenses-changed": payload<ChangeEvent>(),
} as const;

type Events = typeof NATIVE_EVENTS & typeof NATIVE_EVENTS_AHEAD & typeof PAGE_EVENTS;

export type EventName = keyof Events;
export type PageEventName = keyof typeof PAGE_EVENTS;
export type EventPayload<Name extends EventName> = Events[Name] extends Payload<infer T> ? T : never;
