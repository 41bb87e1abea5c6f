// Every native command the page may invoke, with its arguments and its result,
// mirrored from the program's command table. `invoke` accepts only these names
// and arguments of these shapes; a test compares the names with the list the
// native build writes, so neither side can drift.

/** A record as the native side stores it; the data layers normalise it on every read. */
export type JsonRecord = Record<string, unknown>;

export interface SessionStatusRecord {
  baseUrl: string;
  signedIn: boolean;
  userId: string | null;
}

export interface AccountUserRecord {
  id: string;
  email: string;
  displayName: string | null;
  avatarUrl: string | null;
}

export interface CredentialsRequest {
  email: string;
  password: string;
  displayName?: string;
  deviceName: string;
}

export interface UpdateOffer {
  version: string;
  currentVersion: string;
  notes: string;
  date: string | null;
}

/** A turn of the chat history; the keys are snake case as the AI service reads them. */
export interface ChatTurn {
  role: string;
  content: string;
  tool_calls?: { id: string; type: string; function: { name: string; arguments: string } }[];
  tool_call_id?: string | null;
  attachments?: { id: string; kind: string; name: string; mime: string }[];
}

export interface ChatStreamArgs {
  dynamicContext: string;
  focusContext?: string | null;
  history: ChatTurn[];
  recentTaskIds?: { id: string; title: string }[] | null;
  recentNoteIds?: { id: string; title: string; age: number }[] | null;
  agentTerminalArmed?: boolean | null;
  model?: string | null;
  locale?: string | null;
  mode?: string;
}

export interface McpStatusRecord {
  enabled: boolean;
  running: boolean;
  port: number;
  url: string;
  token: string;
  error?: string;
}

export interface HitRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface TerminalOpenReply {
  /** The shell that started. */
  program: string;
  /** The folder it started in; empty when none was known. */
  cwd: string;
}

/** What a synced save answers: whether its record reached the server, and how many of its collection's changes still wait. */
export interface SyncedSaveReply {
  status: "savedLocally" | "synced";
  waiting: number;
}

export interface NoteSaveResult {
  status: "savedLocally" | "synced" | "conflict";
  conflictCopyId?: string;
}

export interface GrantedRootRecord {
  alias: string;
  path: string;
  grantedAt: number;
}

export type AgentCommandOutcome =
  | { kind: "ran"; output: string; refused: boolean }
  | {
      kind: "approval";
      id: string;
      command: string;
      folder: string;
      reason: string;
      severity: "unknown" | "write" | "interpreter" | "network" | "destructive" | "system";
      programs: string[];
      /** How the command will be confined; absent for a file change. */
      confinement?: CommandConfinement;
    };

/** How this machine keeps the assistant's commands inside the granted folder. */
export type CommandConfinement = "landlock" | "namespaces" | "none";

export interface AgentTerminalStatus {
  enabled: boolean;
  backend: string;
  allowedPrograms: string[];
  confinement: CommandConfinement;
}

export interface ShellManifestRecord {
  id: string;
  alias: string;
  steps: { source: string; expanded: string }[];
  writes: boolean;
}

export interface ShellRecordedStep {
  command: string;
  lines: string[];
  untrusted: boolean;
}

export interface ShellRunResult {
  runId: string;
  completed: boolean;
  steps: ShellRecordedStep[];
  deviation: { command: string; reason: string } | null;
  canUndo: boolean;
  auditError: string | null;
}

export interface ShellUndoFailure {
  path: string;
  reason: string;
}

export type ShellJournalEntry =
  { kind: "created"; path: string } | { kind: "moved"; from: string; to: string } | { kind: "trashed"; original: string; staged: string };

export type ShellAuditEvent =
  | {
      event: "run";
      id: string;
      at: number;
      alias: string;
      steps: ShellRecordedStep[];
      outcome: "completed" | "halted";
      deviation: string | null;
      journal: { entries: ShellJournalEntry[] };
    }
  | { event: "undone"; run_id: string; at: number; failures: ShellUndoFailure[] };

export interface VoiceStatusRecord {
  ready: boolean;
  running: boolean;
  phase: "idle" | "connecting" | "listening" | "thinking" | "speaking" | "error";
  message: string;
  detail?: string;
  code?: string;
  shortcut: string;
}

export interface VoiceSettingsRecord {
  languageHint?: string;
  shortcut?: string;
  voice?: string;
  speed?: number;
  persona?: string;
}

export interface DictationStatusRecord {
  phase: "idle" | "recording" | "transcribing" | "error";
  enabled: boolean;
  supported: boolean;
  registered: boolean;
  shortcut: string;
  message?: string;
}

export interface DictationSettingsRecord {
  shortcut?: string;
  language?: string;
  delivery?: string;
  enabled?: boolean;
}

/** Focus mode's records as the native side writes them; the focus pages read them. */
export type FocusStateRecord = JsonRecord;
export type FocusGuardSettingsRecord = JsonRecord;

export interface FocusSessionStartRequest {
  sessionLabel: string;
  durationMinutes?: number | null;
  taskId?: string | null;
  shield?: "off" | "nudge" | "shield";
}

export interface ShieldEngagementRecord {
  process: string;
  label: string;
  sessionLabel: string | null;
  signals: string[];
  unshieldable: boolean;
  cardWindow: string | null;
  engagedAt: number;
}

export interface ShieldPreflightEntry {
  process: string;
  displayName: string | null;
  windowTitle: string | null;
}

export interface FocusRollupSettings {
  goalSeconds?: number;
  distractionBudgetSeconds?: number;
  trackingEnabled?: boolean;
}

export type ActivityCategory = "focus" | "neutral" | "distracting" | "ignored";

export interface FocusEndSessionRequest {
  intent: string;
  taskId?: string | null;
  plannedMinutes: number;
  technique: string;
  startedAt: number;
  completed: boolean;
}

type NoArgs = Record<string, never>;

/** A command's arguments and result; only the types matter, the value is a name in the table. */
export interface Signature<Args extends object, Result> {
  readonly __args?: Args;
  readonly __result?: Result;
}

const command = <Args extends object = NoArgs, Result = null>(): Signature<Args, Result> => ({});

export const COMMANDS = {
  // Account and session.
  backend_status: command<NoArgs, SessionStatusRecord>(),
  backend_set_base_url: command<{ request: { baseUrl: string } }, SessionStatusRecord>(),
  backend_auth_login: command<{ request: CredentialsRequest }, JsonRecord>(),
  backend_auth_register: command<{ request: CredentialsRequest }, JsonRecord>(),
  backend_me: command<NoArgs, { user?: unknown; device?: unknown } | null>(),
  backend_auth_clear: command<NoArgs, SessionStatusRecord>(),
  backend_auth_change_password: command<{ request: { currentPassword: string; newPassword: string } }>(),
  backend_auth_change_email: command<{ request: { password: string; newEmail: string } }, AccountUserRecord>(),
  backend_auth_change_profile: command<{ request: { displayName: string } }, AccountUserRecord>(),
  backend_auth_delete_account: command<{ request: { password: string } }>(),
  backend_auth_export_account: command<NoArgs, string>(),

  // Synced collections.
  tasks_list: command<NoArgs, JsonRecord[]>(),
  task_save: command<{ task: JsonRecord }, SyncedSaveReply>(),
  task_delete: command<{ id: string }>(),
  tasks_first_screen: command<NoArgs, JsonRecord | null>(),
  tasks_first_screen_keep: command<{ screen: JsonRecord }, boolean>(),
  task_overlays_list: command<NoArgs, JsonRecord[]>(),
  task_overlay_save: command<{ overlay: JsonRecord }, SyncedSaveReply>(),
  task_overlay_delete: command<{ id: string }>(),
  categories_list: command<NoArgs, JsonRecord[]>(),
  category_save: command<{ category: JsonRecord }, SyncedSaveReply>(),
  category_delete: command<{ id: string }>(),
  zones_list: command<NoArgs, JsonRecord[]>(),
  zone_save: command<{ zone: JsonRecord }, SyncedSaveReply>(),
  zone_delete: command<{ id: string }>(),
  sync_v2_enabled: command<{ collection?: string }, boolean>(),
  set_sync_v2_enabled: command<{ enabled: boolean }>(),
  set_sync_v2_collection: command<{ collection: string; enabled: boolean }>(),

  notes_list: command<NoArgs, JsonRecord[]>(),
  note_save: command<{ note: JsonRecord }, NoteSaveResult>(),
  note_delete: command<{ id: string }>(),
  note_folders_list: command<NoArgs, JsonRecord[]>(),
  note_folder_save: command<{ folder: JsonRecord }, SyncedSaveReply>(),
  note_folder_delete: command<{ id: string }>(),
  note_files_sync: command<{ noteId: string; attachmentIds: string[] }>(),

  // Habits.
  habits_list: command<NoArgs, JsonRecord[]>(),
  habit_save: command<{ habit: JsonRecord }, SyncedSaveReply>(),
  habit_delete: command<{ id: string }>(),

  // The finance document, loaded whole and edited by part.
  finance_load: command<NoArgs, JsonRecord>(),
  finance_replace: command<{ data: JsonRecord; base?: JsonRecord }, SyncedSaveReply>(),
  finance_account_save: command<{ account: JsonRecord; base?: JsonRecord }, SyncedSaveReply>(),
  finance_account_delete: command<{ id: string }, SyncedSaveReply>(),
  finance_transaction_save: command<{ transaction: JsonRecord; base?: JsonRecord }, SyncedSaveReply>(),
  finance_transaction_delete: command<{ id: string }, SyncedSaveReply>(),
  finance_goal_save: command<{ goal: JsonRecord; base?: JsonRecord }, SyncedSaveReply>(),
  finance_goal_delete: command<{ id: string }, SyncedSaveReply>(),
  finance_budget_save: command<{ budget: JsonRecord; base?: JsonRecord }, SyncedSaveReply>(),
  finance_budget_delete: command<{ name: string }, SyncedSaveReply>(),
  finance_snapshot_save: command<{ snapshot: JsonRecord; base?: JsonRecord }, SyncedSaveReply>(),
  finance_snapshot_delete: command<{ id: string }, SyncedSaveReply>(),

  // Folders (projects) and what they gather.
  folders_list: command<NoArgs, JsonRecord[]>(),
  folder_save: command<{ folder: JsonRecord }, SyncedSaveReply>(),
  folder_delete: command<{ id: string }>(),
  folder_items_list: command<NoArgs, JsonRecord[]>(),
  folder_item_save: command<{ item: JsonRecord }, SyncedSaveReply>(),
  folder_item_delete: command<{ id: string }>(),
  folder_links_list: command<NoArgs, JsonRecord[]>(),
  folder_link_save: command<{ link: JsonRecord }, SyncedSaveReply>(),
  folder_link_delete: command<{ id: string }>(),
  folder_dates_list: command<NoArgs, JsonRecord[]>(),
  folder_date_save: command<{ date: JsonRecord }, SyncedSaveReply>(),
  folder_date_delete: command<{ id: string }>(),
  folder_expenses_list: command<NoArgs, JsonRecord[]>(),
  folder_expense_save: command<{ expense: JsonRecord }, SyncedSaveReply>(),
  folder_expense_delete: command<{ id: string }>(),

  // Flashcards: decks, cards and deck folders.
  flashcard_decks_list: command<NoArgs, JsonRecord[]>(),
  flashcard_deck_save: command<{ deck: JsonRecord }, SyncedSaveReply>(),
  flashcard_deck_delete: command<{ id: string }>(),
  flashcard_cards_list: command<NoArgs, JsonRecord[]>(),
  flashcard_card_save: command<{ card: JsonRecord }, SyncedSaveReply>(),
  flashcard_card_delete: command<{ id: string }>(),
  flashcard_folders_list: command<NoArgs, JsonRecord[]>(),
  flashcard_folder_save: command<{ folder: JsonRecord }, SyncedSaveReply>(),
  flashcard_folder_delete: command<{ id: string }>(),

  // Notifications, automations and their runs.
  notifications_list: command<NoArgs, JsonRecord[]>(),
  notification_save: command<{ notification: JsonRecord }, SyncedSaveReply>(),
  notification_delete: command<{ id: string }>(),
  automations_list: command<NoArgs, JsonRecord[]>(),
  automation_save: command<{ automation: JsonRecord }, SyncedSaveReply>(),
  automation_delete: command<{ id: string }>(),
  automation_runs_list: command<{ automationId: string }, JsonRecord[]>(),

  // Companies, teams, members, invitations and check-ins at the backend.
  company_list: command<NoArgs, JsonRecord[]>(),
  company_get: command<{ companyId: string }, JsonRecord>(),
  company_create: command<{ name: string; timezone?: string | null; settings?: unknown }, JsonRecord>(),
  company_update: command<{ companyId: string; name?: string | null; timezone?: string | null; settings?: unknown }, JsonRecord>(),
  company_delete: command<{ companyId: string }>(),
  company_teams_list: command<{ companyId: string }, JsonRecord[]>(),
  company_team_create: command<{ companyId: string; name: string }, JsonRecord>(),
  company_team_update: command<{ companyId: string; teamId: string; name: string }, JsonRecord>(),
  company_team_delete: command<{ companyId: string; teamId: string }>(),
  company_members_list: command<{ companyId: string }, JsonRecord[]>(),
  company_member_invite: command<
    {
      companyId: string;
      email: string;
      role?: string | null;
      displayName?: string | null;
      jobTitle?: string | null;
      teamId?: string | null;
    },
    JsonRecord
  >(),
  company_member_update: command<
    {
      companyId: string;
      memberId: string;
      role?: string | null;
      status?: string | null;
      displayName?: string | null;
      jobTitle?: string | null;
      teamId?: string | null;
      clearTeam?: boolean | null;
    },
    JsonRecord
  >(),
  company_invites_list: command<NoArgs, JsonRecord[]>(),
  company_invite_respond: command<{ memberId: string; action: string }, unknown>(),
  checkin_in: command<{ companyId: string }, unknown>(),
  checkin_out: command<{ companyId: string; workSummary?: string | null }, unknown>(),
  checkins_me: command<{ companyId: string; limit?: number | null }, JsonRecord[]>(),
  checkins_list: command<
    {
      companyId: string;
      from?: string | null;
      to?: string | null;
      teamId?: string | null;
      memberId?: string | null;
      status?: string | null;
      cursor?: string | null;
      limit?: number | null;
    },
    { entries: JsonRecord[]; nextCursor: string | null }
  >(),
  checkins_recap: command<{ companyId: string; range?: string | null; from?: string | null; to?: string | null }, JsonRecord>(),
  checkins_export: command<
    { companyId: string; from?: string | null; to?: string | null; teamId?: string | null; memberId?: string | null },
    string
  >(),
  checkin_amend: command<
    {
      companyId: string;
      entryId: string;
      checkInAt?: number | null;
      checkOutAt?: number | null;
      clearCheckOut?: boolean | null;
      workSummary?: string | null;
    },
    JsonRecord
  >(),

  // Integrations, sharing, attachments and running an automation now.
  integrations_list: command<NoArgs, JsonRecord[]>(),
  integrations_connect: command<{ provider: string }, { status: string; authorizeUrl?: string }>(),
  integrations_submit_credentials: command<{ provider: string; fields: Record<string, string> }>(),
  integrations_disconnect: command<{ connectionId: string }>(),
  share_create: command<{ collection: string; objectId: string; recipientEmail: string }, JsonRecord>(),
  shares_list: command<{ collection?: string | null }, JsonRecord[]>(),
  share_role_set: command<{ shareId: string; role: string }, JsonRecord>(),
  share_remove: command<{ shareId: string }>(),
  share_respond: command<{ shareId: string; action: string }, JsonRecord>(),
  attachment_list: command<NoArgs, JsonRecord[]>(),
  attachment_upload: command<{ fileName: string; mime: string; dataBase64: string }, JsonRecord>(),
  attachment_download: command<{ id: string }, { mime: string; dataBase64: string }>(),
  attachment_delete: command<{ id: string }>(),
  automation_run: command<{ id: string }, { runId?: string } & JsonRecord>(),

  // Note collaboration.
  note_collab_open: command<{ noteId: string }>(),
  note_collab_send: command<{ noteId: string; data: string }>(),
  note_collab_close: command<{ noteId: string }>(),

  // Terminal panes.
  terminal_open: command<{ paneId: string; cwd: string | null; cols: number; rows: number }, TerminalOpenReply>(),
  terminal_write: command<{ paneId: string; data: string }>(),
  terminal_resize: command<{ paneId: string; cols: number; rows: number }>(),
  terminal_hold_output: command<{ paneId: string; held: boolean }>(),
  terminal_close: command<{ paneId: string }>(),
  terminal_cwd: command<{ paneId: string }, string | null>(),
  terminal_pick_directory: command<NoArgs, string | null>(),

  // Windows and the desktop.
  focus_main: command(),
  open_devtools: command(),
  window_minimize: command(),
  window_maximize: command(),
  window_close: command(),
  open_external: command<{ url: string }>(),
  quick_show: command(),
  quick_hide: command(),
  quick_set_hit_regions: command<{ regions: HitRect[] }>(),
  notification_show: command(),
  notification_hide: command(),
  notification_set_height: command<{ height: number }>(),
  save_file_as: command<{ name: string; bytes: number[] }, string | null>(),
  fetch_changelog: command<NoArgs, unknown>(),
  chat_stream: command<ChatStreamArgs, string>(),
  chat_stop: command<{ streamId: string }>(),
  ai_day_briefing: command<{ request: JsonRecord }, JsonRecord>(),
  ai_infer_task_energy: command<{ request: { title: string } }, { energyLevel: string }>(),
  ai_generate_flashcards: command<{ request: JsonRecord }, JsonRecord>(),
  ai_models_list: command<NoArgs, unknown>(),
  ai_memory_get: command<NoArgs, string>(),
  ai_memory_forget: command(),
  user_profile_get: command<NoArgs, string>(),
  user_profile_forget: command(),
  user_profile_revise: command<{ recentTurns: ChatTurn[] }>(),
  conversations_list: command<NoArgs, JsonRecord[]>(),
  conversation_save: command<{ conversation: JsonRecord }, SyncedSaveReply>(),
  conversation_delete: command<{ id: string }>(),

  // The assistant's local tools: granted folders, the agent terminal and the file tools.
  shell_root_grant: command<NoArgs, GrantedRootRecord | null>(),
  shell_roots_list: command<NoArgs, GrantedRootRecord[]>(),
  shell_root_revoke: command<{ alias: string }>(),
  shell_manifest_prepare: command<{ alias: string; commands: string[] }, ShellManifestRecord>(),
  shell_manifest_discard: command<{ manifestId: string }>(),
  shell_manifest_run: command<{ manifestId: string }, ShellRunResult>(),
  shell_run_undo: command<{ runId: string }, ShellUndoFailure[]>(),
  shell_audit_list: command<NoArgs, ShellAuditEvent[]>(),
  agent_terminal_execute: command<{ streamId: string; folder: string; command: string; armed: boolean }, AgentCommandOutcome>(),
  agent_terminal_approve: command<{ id: string }, { output: string; exitCode: number | null }>(),
  agent_terminal_cancel: command<{ id: string }, boolean>(),
  agent_terminal_decline: command<{ id: string }>(),
  agent_terminal_status: command<NoArgs, AgentTerminalStatus>(),
  agent_terminal_set_enabled: command<{ enabled: boolean }, AgentTerminalStatus>(),
  agent_terminal_allow_program: command<{ program: string }, AgentTerminalStatus>(),
  agent_terminal_forget_program: command<{ program: string }, AgentTerminalStatus>(),
  agent_files_read: command<
    { streamId: string; folder: string; path: string; offset?: number; limit?: number; armed: boolean },
    AgentCommandOutcome
  >(),
  agent_files_write: command<{ streamId: string; folder: string; path: string; content: string; armed: boolean }, AgentCommandOutcome>(),
  agent_files_edit: command<
    {
      streamId: string;
      folder: string;
      path: string;
      oldText: string;
      newText: string;
      replaceAll?: boolean;
      armed: boolean;
    },
    AgentCommandOutcome
  >(),

  // Focus sessions, the guard's settings and its nudge history.
  focus_start_session: command<{ request: FocusSessionStartRequest }, FocusStateRecord>(),
  focus_pause_session: command<NoArgs, FocusStateRecord>(),
  focus_resume_session: command<NoArgs, FocusStateRecord>(),
  focus_end_session: command<NoArgs, FocusStateRecord>(),
  focus_get_state: command<NoArgs, FocusStateRecord>(),
  focus_acknowledge_nudge: command<
    { request: { action: "backToFocus" | "snooze" | "dismiss"; snoozeMinutes?: number | null } },
    FocusStateRecord
  >(),
  focus_get_settings: command<NoArgs, FocusGuardSettingsRecord>(),
  focus_save_settings: command<{ settings: FocusGuardSettingsRecord }, FocusGuardSettingsRecord>(),
  focus_list_history: command<{ limit?: number | null }, JsonRecord[]>(),
  // The focus shield.
  focus_shield_ready: command(),
  focus_shield_engagement: command<NoArgs, ShieldEngagementRecord | null>(),
  focus_shield_unshieldable: command<NoArgs, string[]>(),
  focus_shield_preflight: command<NoArgs, ShieldPreflightEntry[]>(),
  focus_shield_grant: command<
    { request: { process: string; label?: string | null; reason?: string; minutes?: number | null } },
    FocusStateRecord
  >(),
  focus_shield_dismiss: command(),
  // Activity: today, the week, roll-up settings, categories and the session log.
  focus_begin_activity_session: command(),
  focus_wipe_activity: command(),
  focus_get_rollup_settings: command<NoArgs, Required<FocusRollupSettings>>(),
  focus_save_rollup_settings: command<{ settings: FocusRollupSettings }, Required<FocusRollupSettings>>(),
  focus_get_today: command<NoArgs, { today: JsonRecord; streakDays: number }>(),
  focus_get_week: command<NoArgs, JsonRecord[]>(),
  focus_set_category: command<{ request: { key: string; category: ActivityCategory } }>(),
  focus_clear_category: command<{ key: string }>(),
  focus_get_categories: command<NoArgs, JsonRecord[]>(),
  focus_log_session: command<{ request: FocusEndSessionRequest }, JsonRecord>(),
  focus_list_sessions: command<NoArgs, JsonRecord[]>(),

  // The local MCP server.
  mcp_status: command<NoArgs, McpStatusRecord>(),
  mcp_set_enabled: command<{ enabled: boolean }, McpStatusRecord>(),
  mcp_set_port: command<{ port: number }, McpStatusRecord>(),
  mcp_regenerate_token: command<NoArgs, McpStatusRecord>(),

  // The shell's own services.
  "plugin:window|start_dragging": command(),
  "plugin:updater|check": command<NoArgs, UpdateOffer | null>(),
  "plugin:updater|download": command(),
  "plugin:updater|download_and_install": command<{ onEvent?: string }, null>(),
  "plugin:updater|install": command(),
  "plugin:process|restart": command(),
  "plugin:autostart|is_enabled": command<NoArgs, boolean>(),
  "plugin:autostart|enable": command(),
  "plugin:autostart|disable": command(),
  "plugin:app|version": command<NoArgs, string>(),

  // Voice chat and dictation.
  voice_start_session: command<NoArgs, VoiceStatusRecord>(),
  voice_stop_session: command<NoArgs, VoiceStatusRecord>(),
  voice_push_audio: command<{ data: string }>(),
  voice_get_status: command<NoArgs, VoiceStatusRecord>(),
  voice_apply_settings: command<{ settings: VoiceSettingsRecord }, VoiceStatusRecord>(),
  voice_report_idle: command(),
  voice_report_played: command<{ itemId: string; playedMs: number }>(),
  dictation_get_status: command<NoArgs, DictationStatusRecord>(),
  dictation_cancel: command<{ message?: string | null }>(),
  dictation_hide: command(),
  dictation_apply_settings: command<{ settings: DictationSettingsRecord }, DictationStatusRecord>(),
  dictation_submit: command<{ audio: string; format: string }>(),
  dictation_insert_done: command<{ turn: unknown; inserted: boolean }>(),
} as const;

/**
 * Commands this front end already speaks whose native side comes with a later
 * part of the program. Calls to them fail with the not-found text until then;
 * the contract test fails as soon as the native side has one, so that it moves
 * into the table above.
 */
export const COMMANDS_AHEAD = {} as const;

type Table = typeof COMMANDS & typeof COMMANDS_AHEAD;

export type CommandName = keyof Table;
export type CommandArgs<Name extends CommandName> = Table[Name] extends Signature<infer Args, unknown> ? Args : never;
export type CommandResult<Name extends CommandName> = Table[Name] extends Signature<object, infer Result> ? Result : never;

/** The argument list of `invoke` for a command: optional when the command takes none. */
export type InvokeArgs<Name extends CommandName> =
  NoArgs extends CommandArgs<Name> ? [args?: CommandArgs<Name>] : [args: CommandArgs<Name>];
