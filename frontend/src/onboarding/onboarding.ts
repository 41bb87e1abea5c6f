// The getting-started tour's record, its answers and the extras it suggests.
import { invoke } from "../bridge/commands";
import { pinToHub } from "../frame/pins";
import { createCell, guardedJson } from "../storage/cell";
import { onboardingOverlay } from "../frame/overlays";

export const TOUR_VERSION = 1;
export const WORK_KINDS = ["study", "business", "software", "mixed"] as const;
export const WATCH_ITEMS = ["money", "focus", "habits", "study"] as const;
export type WorkKind = (typeof WORK_KINDS)[number];
export type WatchItem = (typeof WATCH_ITEMS)[number];

export interface OnboardingAnswers {
  workKind: WorkKind | null;
  watch: WatchItem[];
}

export interface OnboardingRecord {
  completedVersion: number;
  answers: OnboardingAnswers;
}

export const NO_ANSWERS: OnboardingAnswers = { workKind: null, watch: [] };
const DEFAULT_RECORD: OnboardingRecord = { completedVersion: 0, answers: NO_ANSWERS };

function isRecord(value: unknown): value is OnboardingRecord {
  if (typeof value !== "object" || value === null) return false;
  const { completedVersion, answers } = value as Record<string, unknown>;
  if (typeof completedVersion !== "number" || !Number.isFinite(completedVersion)) return false;
  if (typeof answers !== "object" || answers === null || Array.isArray(answers)) return false;
  const { workKind, watch } = answers as Record<string, unknown>;
  return (
    (workKind === null || (WORK_KINDS as readonly unknown[]).includes(workKind)) &&
    Array.isArray(watch) &&
    watch.every((item) => (WATCH_ITEMS as readonly unknown[]).includes(item))
  );
}

const cell = createCell<OnboardingRecord>({
  key: "zintra.onboarding",
  defaultValue: DEFAULT_RECORD,
  parse: guardedJson(isRecord),
  serialize: JSON.stringify,
});

export const readOnboarding = (): OnboardingRecord => cell.read();
export const writeOnboarding = (record: OnboardingRecord): void => cell.write(record);
export const tourIsDue = (record: OnboardingRecord): boolean => record.completedVersion < TOUR_VERSION;

export const openTour = () => onboardingOverlay.set(true);
export const closeTour = () => onboardingOverlay.set(false);

export const SUGGESTIONS = [
  "pin-finance",
  "pin-focus",
  "pin-habits",
  "pin-flashcards",
  "pin-checkins",
  "pin-automations",
  "pin-terminals",
  "enable-mcp",
  "launch-at-login",
] as const;
export type Suggestion = (typeof SUGGESTIONS)[number];

const BY_WORK: Record<WorkKind, Suggestion[]> = {
  study: ["pin-flashcards", "pin-focus"],
  business: ["pin-finance", "pin-checkins", "pin-automations"],
  software: ["pin-terminals", "enable-mcp"],
  mixed: [],
};
const BY_WATCH: Record<WatchItem, Suggestion> = {
  money: "pin-finance",
  focus: "pin-focus",
  habits: "pin-habits",
  study: "pin-flashcards",
};

/** What the answers suggest, in display order. */
export function suggestionsFor(answers: OnboardingAnswers): Suggestion[] {
  const wanted = new Set<Suggestion>(["launch-at-login"]);
  if (answers.workKind) BY_WORK[answers.workKind].forEach((id) => wanted.add(id));
  answers.watch.forEach((item) => wanted.add(BY_WATCH[item]));
  return SUGGESTIONS.filter((id) => wanted.has(id));
}

/** Applies the accepted suggestions; resolves with those that failed. */
export async function applySuggestions(accepted: readonly Suggestion[]): Promise<Suggestion[]> {
  pinToHub(accepted.filter((id) => id.startsWith("pin-")).map((id) => id.slice("pin-".length)));
  const failed: Suggestion[] = [];
  const attempt = async (id: Suggestion, run: () => Promise<unknown>) => {
    if (!accepted.includes(id)) return;
    try {
      await run();
    } catch (error) {
      console.warn(`[zintra] ${id} failed:`, error);
      failed.push(id);
    }
  };
  await attempt("enable-mcp", () => invoke("mcp_set_enabled", { enabled: true }));
  await attempt("launch-at-login", () => invoke("plugin:autostart|enable"));
  return failed;
}
