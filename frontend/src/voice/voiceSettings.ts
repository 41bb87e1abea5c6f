// The stored settings of the two global-shortcut features, normalised on every
// read and write, and announced to this window and the others when they change.
import { createCell, guardedJson } from "../storage/cell";
import { validShortcut } from "./shortcuts";

export const VOICES = ["marin", "cedar", "alloy", "ash", "ballad", "coral", "echo", "sage", "shimmer", "verse"] as const;

export interface VoiceSettings {
  shortcut: string;
  languageHint: string;
  voice: string;
  speed: number;
  persona: string;
}

export interface DictationSettings {
  shortcut: string;
  language: string;
  delivery: "paste" | "keystrokes";
  enabled: boolean;
}

const record = (input: unknown): Record<string, unknown> =>
  typeof input === "object" && input !== null && !Array.isArray(input) ? (input as Record<string, unknown>) : {};

/** Trimmed, lower-cased, at most `max` code points. */
const shortText = (value: unknown, max: number) =>
  typeof value === "string" ? [...value.trim().toLowerCase()].slice(0, max).join("") : "";

export function normalizeVoiceSettings(input: unknown): VoiceSettings {
  const raw = record(input);
  const voice = typeof raw.voice === "string" ? raw.voice.trim().toLowerCase() : "";
  const speed = typeof raw.speed === "number" && Number.isFinite(raw.speed) ? Math.min(1.5, Math.max(0.25, raw.speed)) : 1;
  return {
    shortcut: (typeof raw.shortcut === "string" && validShortcut(raw.shortcut)) || "Control+Alt+Space",
    languageHint: shortText(raw.languageHint, 12),
    voice: (VOICES as readonly string[]).includes(voice) ? voice : "",
    speed,
    persona: typeof raw.persona === "string" ? [...raw.persona].slice(0, 400).join("") : "",
  };
}

export function normalizeDictationSettings(input: unknown): DictationSettings {
  const raw = record(input);
  return {
    shortcut: (typeof raw.shortcut === "string" && validShortcut(raw.shortcut)) || "Control+Alt+KeyD",
    language: shortText(raw.language, 12),
    delivery: raw.delivery === "keystrokes" ? "keystrokes" : "paste",
    enabled: raw.enabled !== false,
  };
}

function settingsStore<T>(key: string, event: string, normalize: (input: unknown) => T) {
  const cell = createCell<T>({
    key,
    defaultValue: normalize(null),
    parse: (text) => normalize(guardedJson()(text)),
    serialize: JSON.stringify,
  });
  let applied: string | null = null;
  return {
    read: (): T => cell.read(),
    /** Remembers the settings the native side has now, so that they are not sent again. */
    noteApplied(value: T): void {
      applied = JSON.stringify(normalize(value));
    },
    isApplied: (value: T): boolean => applied === JSON.stringify(normalize(value)),
    write(value: T): T {
      const normalized = normalize(value);
      cell.write(normalized);
      window.dispatchEvent(new CustomEvent(event));
      return normalized;
    },
    /** Calls back on changes made in this window and in the others. */
    onChanged(callback: () => void): () => void {
      const onStorage = (e: StorageEvent) => {
        if (e.key === key) callback();
      };
      window.addEventListener(event, callback);
      window.addEventListener("storage", onStorage);
      return () => {
        window.removeEventListener(event, callback);
        window.removeEventListener("storage", onStorage);
      };
    },
  };
}

export const voiceSettings = settingsStore("zintra.voice.settings", "zintra:voice-settings-changed", normalizeVoiceSettings);
export const dictationSettings = settingsStore(
  "zintra.dictation.settings",
  "zintra:dictation-settings-changed",
  normalizeDictationSettings,
);
