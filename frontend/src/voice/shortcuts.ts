// Global shortcut texts: "Control+Alt+KeyD" and the like, as the native side
// registers them, read leniently, written canonically and shown in friendly names.
import { t } from "../appearance/i18n";

const MODIFIERS: Record<string, Modifier> = {
  CTRL: "Control",
  CONTROL: "Control",
  ALT: "Alt",
  OPTION: "Alt",
  SHIFT: "Shift",
  CMD: "Super",
  COMMAND: "Super",
  META: "Super",
  SUPER: "Super",
  WIN: "Super",
  WINDOWS: "Super",
};
type Modifier = "Control" | "Alt" | "Shift" | "Super";
const MODIFIER_ORDER: Modifier[] = ["Control", "Alt", "Shift", "Super"];

const NAMED_KEYS: Record<string, string[]> = {
  Backquote: ["`"],
  Backslash: ["\\"],
  BracketLeft: ["["],
  BracketRight: ["]"],
  Comma: [","],
  Equal: ["="],
  Minus: ["-"],
  Period: ["."],
  Quote: ["'"],
  Semicolon: [";"],
  Slash: ["/"],
  Backspace: [],
  CapsLock: [],
  Enter: ["Return"],
  Space: [],
  Tab: [],
  Delete: [],
  End: [],
  Home: [],
  Insert: [],
  PageDown: [],
  PageUp: [],
  PrintScreen: [],
  ScrollLock: [],
  ArrowDown: ["Down"],
  ArrowLeft: ["Left"],
  ArrowRight: ["Right"],
  ArrowUp: ["Up"],
  NumLock: [],
  NumpadAdd: ["NumAdd"],
  NumpadDecimal: ["NumDecimal"],
  NumpadDivide: ["NumDivide"],
  NumpadEnter: ["NumEnter"],
  NumpadEqual: ["NumEqual"],
  NumpadMultiply: ["NumMultiply"],
  NumpadSubtract: ["NumSubtract"],
  Escape: ["Esc"],
  AudioVolumeDown: ["VolumeDown"],
  AudioVolumeUp: ["VolumeUp"],
  AudioVolumeMute: ["VolumeMute"],
  MediaPlay: [],
  MediaPause: [],
  MediaPlayPause: [],
  MediaStop: [],
  MediaTrackNext: [],
  MediaTrackPrevious: ["MediaTrackPrev"],
};
const KEY_BY_NAME = new Map<string, string>(
  Object.entries(NAMED_KEYS).flatMap(([key, others]) => [key, ...others].map((name) => [name.toUpperCase(), key] as [string, string])),
);

export const PENDING_KEY = "...";

function canonicalKey(name: string): string | null {
  const upper = name.toUpperCase();
  if (name === PENDING_KEY) return PENDING_KEY;
  let match = /^(?:KEY)?([A-Z])$/.exec(upper);
  if (match) return `Key${match[1]}`;
  match = /^(?:DIGIT)?(\d)$/.exec(upper);
  if (match) return `Digit${match[1]}`;
  match = /^F(\d{1,2})$/.exec(upper);
  if (match && +match[1] >= 1 && +match[1] <= 24) return `F${+match[1]}`;
  match = /^NUM(?:PAD)?(\d)$/.exec(upper);
  if (match) return `Numpad${match[1]}`;
  return KEY_BY_NAME.get(upper) ?? null;
}

/** The normalised text, or null when the text is not a shortcut. */
export function parseShortcut(text: string): string | null {
  const parts = text
    .split("+")
    .map((part) => part.trim())
    .filter(Boolean);
  if (parts.length === 0) return null;
  const key = canonicalKey(parts[parts.length - 1]);
  if (!key) return null;
  const modifiers = new Set<Modifier>();
  for (const part of parts.slice(0, -1)) {
    const modifier = MODIFIERS[part.toUpperCase()];
    if (!modifier) return null;
    modifiers.add(modifier);
  }
  return [...MODIFIER_ORDER.filter((m) => modifiers.has(m)), key].join("+");
}

/** A valid shortcut: it parses and its key is not pending. */
export function validShortcut(text: string): string | null {
  const parsed = parseShortcut(text);
  return parsed && !parsed.endsWith(PENDING_KEY) ? parsed : null;
}

const LABELS: Record<string, string> = {
  Control: "Ctrl",
  // The key is called Super on this platform's desktops.
  Super: "Super",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  ArrowUp: "Up",
  AudioVolumeDown: "Volume Down",
  AudioVolumeMute: "Volume Mute",
  AudioVolumeUp: "Volume Up",
  MediaPlayPause: "Play/Pause",
  MediaTrackPrevious: "Previous Track",
  MediaTrackNext: "Next Track",
};

function partLabel(part: string): string {
  if (LABELS[part]) return LABELS[part];
  const match = /^(?:Key|Digit)(.)$/.exec(part);
  return match ? match[1] : part;
}

export function shortcutLabel(text: string): string {
  const parsed = parseShortcut(text);
  return parsed ? parsed.split("+").map(partLabel).join("+") : text;
}

interface KeyLike {
  code: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

const MODIFIER_CODES = /^(Control|Alt|Shift|Meta|OS|Super)(Left|Right)?$/;

function heldModifiers(event: KeyLike): string[] {
  return [event.ctrlKey && "Control", event.altKey && "Alt", event.shiftKey && "Shift", event.metaKey && "Super"].filter(
    Boolean,
  ) as string[];
}

/** The shortcut a key press makes; a bare modifier key makes none. */
export function shortcutFromKeyEvent(event: KeyLike): string | null {
  if (MODIFIER_CODES.test(event.code)) return null;
  return parseShortcut([...heldModifiers(event), event.code].join("+"));
}

/** What the recorder shows while keys are held: a bare modifier shows "..." as the key. */
export function shortcutPreview(event: KeyLike): string {
  const key = MODIFIER_CODES.test(event.code) ? PENDING_KEY : event.code;
  return shortcutLabel([...heldModifiers(event), key].join("+"));
}

/** Why a recorded text cannot be taken, or null. */
export function shortcutProblem(text: string): string | null {
  return validShortcut(text) ? null : t("prefs:voice.pressAKeyCombination");
}

/** Dictation is held from every program: it needs Ctrl, Alt or Super. */
export function hasHoldModifier(text: string): boolean {
  const parsed = parseShortcut(text);
  return !!parsed && /(^|\+)(Control|Alt|Super)\+/.test(parsed);
}
