// The focus guard's settings as the native focus mode keeps them, with their defaults.

export interface FocusGuardSettings {
  enabled: boolean;
  defaultSessionMinutes: number;
  interventionMode: "soft" | "medium" | "hard";
  nudgeStyle: "chat" | "card";
  allowProcesses: string[];
  allowHosts: string[];
  blockProcesses: string[];
  blockHosts: string[];
  scoreThreshold: number;
  previewThreshold: number;
  cooldownMinutes: number;
  maxNudgesPerSession: number;
  pollIntervalSeconds: number;
}

export const DEFAULT_FOCUS_SETTINGS: FocusGuardSettings = {
  enabled: true,
  defaultSessionMinutes: 90,
  interventionMode: "medium",
  nudgeStyle: "chat",
  allowProcesses: [],
  allowHosts: [],
  blockProcesses: [],
  blockHosts: [],
  scoreThreshold: 6,
  previewThreshold: 3.5,
  cooldownMinutes: 8,
  maxNudgesPerSession: 4,
  pollIntervalSeconds: 2,
};

/** The stored record over the defaults; fields of the wrong kind keep the default. */
export function normalizeFocusSettings(input: unknown): FocusGuardSettings {
  const raw = typeof input === "object" && input !== null ? (input as Record<string, unknown>) : {};
  const out: Record<string, unknown> = { ...DEFAULT_FOCUS_SETTINGS };
  for (const [key, fallback] of Object.entries(DEFAULT_FOCUS_SETTINGS)) {
    const value = raw[key];
    if (Array.isArray(fallback)) out[key] = Array.isArray(value) ? value.filter((item) => typeof item === "string") : fallback;
    else if (typeof value === typeof fallback && (typeof value !== "number" || Number.isFinite(value))) out[key] = value;
  }
  if (!["soft", "medium", "hard"].includes(out.interventionMode as string)) out.interventionMode = "medium";
  if (!["chat", "card"].includes(out.nudgeStyle as string)) out.nudgeStyle = "chat";
  return out as unknown as FocusGuardSettings;
}

/** Adds a fragment, trimmed and lower-cased, unless it is empty or already listed. */
export function addFragment(list: readonly string[], text: string): string[] {
  const fragment = text.trim().toLowerCase();
  return fragment === "" || list.includes(fragment) ? [...list] : [...list, fragment];
}
