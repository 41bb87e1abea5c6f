// The front end's face of the native focus mode: sessions, the guard's
// settings, nudges, the shield and the activity roll-ups, plus the two small
// helpers every focus view uses for time.
import { durationUnit, formatDuration } from "../appearance/duration";
import { invoke, listen } from "../bridge/commands";
import type {
  ActivityCategory,
  FocusEndSessionRequest,
  FocusRollupSettings,
  FocusSessionStartRequest,
  ShieldEngagementRecord,
} from "../bridge/commandTable";
import { subscribeCrossWindow } from "../bridge/subscription";
import { normalizeFocusSettings, type FocusGuardSettings } from "./guardSettings";

export { DEFAULT_FOCUS_SETTINGS, type FocusGuardSettings } from "./guardSettings";

export interface FocusState {
  active?: boolean;
  paused?: boolean;
  sessionLabel?: string | null;
  taskId?: string | null;
  startedAt?: number | null;
  durationMinutes?: number | null;
  pausedAt?: number | null;
  accumulatedPauseMs?: number | null;
  [field: string]: unknown;
}

export interface FocusNudge {
  sessionLabel?: string;
  score?: number;
  reasonSummary?: string;
  matchedWindowTitle?: string | null;
  matchedProcess?: string | null;
  matchedHost?: string | null;
  matchedSignals?: string[];
  nudgeCount?: number;
  createdAt?: number;
  [field: string]: unknown;
}

export interface AppUsage {
  app: string;
  displayName?: string | null;
  host?: string | null;
  category: ActivityCategory;
  seconds: number;
  unsorted?: boolean;
}

export interface DailyActivity {
  date: string;
  totalTrackedSec: number;
  sessionSec: number;
  earnedFocusSec: number;
  distractionSpentSec: number;
  goalSec: number;
  distractionBudgetSec: number;
  hitGoal: boolean;
  overBudget: boolean;
  byApp: AppUsage[];
  computedAt?: number;
}

export interface CategoryEntry {
  key: string;
  category: ActivityCategory;
  [field: string]: unknown;
}

export type ShieldEngagement = ShieldEngagementRecord;

export const SHIELD_ESCAPE_SECONDS = 15;
export const SHIELD_GRANT_MINUTES = 10;

export const getFocusState = () => invoke("focus_get_state") as Promise<FocusState>;
export const startFocusSession = (request: FocusSessionStartRequest) => invoke("focus_start_session", { request }) as Promise<FocusState>;
export const endFocusSession = () => invoke("focus_end_session") as Promise<FocusState>;
export const getGuardSettings = async (): Promise<FocusGuardSettings> => normalizeFocusSettings(await invoke("focus_get_settings"));
export const saveGuardSettings = (settings: FocusGuardSettings) => invoke("focus_save_settings", { settings: { ...settings } });
export const acknowledgeNudge = (request: { action: "backToFocus" | "snooze" | "dismiss"; snoozeMinutes?: number | null }) =>
  invoke("focus_acknowledge_nudge", { request }) as Promise<FocusState>;
export const dismissShield = () => invoke("focus_shield_dismiss");
export const grantShieldException = (request: { process: string; label: string; reason: string; minutes: number }) =>
  invoke("focus_shield_grant", { request });
export const getShieldEngagement = () => invoke("focus_shield_engagement");
export const shieldReady = () => invoke("focus_shield_ready");
export const shieldPreflight = () => invoke("focus_shield_preflight");
export const getActivityToday = () => invoke("focus_get_today") as unknown as Promise<{ today: DailyActivity; streakDays: number }>;
export const getActivityWeek = () => invoke("focus_get_week") as unknown as Promise<DailyActivity[]>;
export const getAppCategories = () => invoke("focus_get_categories") as unknown as Promise<CategoryEntry[]>;
export const setAppCategory = (key: string, category: ActivityCategory) => invoke("focus_set_category", { request: { key, category } });
export const clearAppCategory = (key: string) => invoke("focus_clear_category", { key });
export const getRollupSettings = () => invoke("focus_get_rollup_settings");
export const saveRollupSettings = (settings: FocusRollupSettings) => invoke("focus_save_rollup_settings", { settings });
export const beginActivitySession = () => invoke("focus_begin_activity_session");
export const wipeActivity = () => invoke("focus_wipe_activity");
export const logFocusSession = (request: FocusEndSessionRequest) => invoke("focus_log_session", { request });

export const onShieldEngaged = (handler: (engagement: ShieldEngagement) => void) =>
  listen("zintra://focus-shield-engaged", (payload) => handler(payload as unknown as ShieldEngagement));
export const onShieldReleased = (handler: () => void) => listen("zintra://focus-shield-released", () => handler());
export const onFocusState = (handler: (state: FocusState) => void) =>
  listen("zintra://focus-state-changed", (payload) => handler(payload as FocusState));
export const onFocusNudge = (handler: (nudge: FocusNudge) => void) =>
  listen("zintra://focus-guard-nudge", (payload) => handler(payload as FocusNudge));

/** Like `onFocusState`, with a synchronous unsubscribe after which no event gets through. */
export const watchFocusState = (handler: (state: FocusState) => void): (() => void) =>
  subscribeCrossWindow("zintra://focus-state-changed", (payload) => handler(payload as FocusState));

/** Whole seconds the running session has been in focus at `now`, its pauses left out. */
export function focusElapsedSeconds(state: FocusState | null | undefined, now: number): number {
  if (!state?.active || !state.startedAt) return 0;
  const pausedNow = state.paused && state.pausedAt ? now - state.pausedAt : 0;
  return Math.floor(Math.max(0, now - state.startedAt - (state.accumulatedPauseMs ?? 0) - pausedNow) / 1000);
}

/** "2h 5m", or "45m" under an hour. */
export function formatFocusDuration(seconds: number): string {
  const total = Math.max(0, seconds);
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total - hours * 3600) / 60);
  return hours > 0
    ? formatDuration([
        ["hour", hours],
        ["minute", minutes],
      ])
    : durationUnit("minute", minutes);
}
