// Texts the code composes from numbers or gets from the native side: English
// keeps its forms, and another language reads them in its own words.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { setLocale } from "../../src/appearance/i18n";
import { approvalReasonText } from "../../src/assistant/agent/approvalReasons";
import { replySummary } from "../../src/assistant/engine/replyNotice";
import { relativeTime } from "../../src/assistant/views/conversationTimes";
import { durationText as runDuration } from "../../src/automations/automationRecords";
import { agoLabel, DAY_MS, intervalLabel, weekdayLabel } from "../../src/flashcards/scheduler";
import { perCardTimeText } from "../../src/flashcards/learningStats";
import { formatFocusDuration } from "../../src/focus/focusApi";
import type { BlockType } from "../../src/notes/blocks/blockRegistry";
import { slashItems } from "../../src/notes/editor/EditorMenus";
import { fileKindLabel } from "../../src/projects/attachments";
import { durationText as lengthText } from "../../src/tasks/views/chips/WhenPicker";
import { briefingFallbackText, type BriefingRequest } from "../../src/today/dayBriefing";
import { durationLabel } from "../../src/today/dayLabels";
import { nativeStatusText } from "../../src/voice/nativeStatusText";
import { statusErrorCard } from "../../src/voice/voiceState";
import { installFakeNative } from "../support/fakeNative";

const NOW = new Date(2026, 5, 10, 12).getTime();
const SUNDAY = new Date(2026, 5, 7, 12).getTime();
const TABLE_BLOCK = { type: "table", label: "Table" } as BlockType;
const nb = (text: string) => text.replace(/ /g, "\u00a0").replace(/\u00a0\|\u00a0/g, " ");

const cases: [string, () => string, Record<"en" | "fr" | "de", string | RegExp>][] = [
  ["no minutes", () => durationLabel(0), { en: "0m", fr: nb("0 min"), de: nb("0 Min.") }],
  ["whole hours", () => durationLabel(120), { en: "2h", fr: nb("2 h"), de: nb("2 Std.") }],
  ["hours and minutes", () => durationLabel(135), { en: "2h 15m", fr: nb("2 h | 15 min"), de: nb("2 Std. | 15 Min.") }],
  ["a focus session", () => formatFocusDuration(3600), { en: "1h 0m", fr: nb("1 h | 0 min"), de: nb("1 Std. | 0 Min.") }],
  ["a task's length", () => lengthText(1440 + 30), { en: "1d 30m", fr: nb("1 j | 30 min"), de: nb("1 Tg. | 30 Min.") }],
  ["a short run", () => runDuration(400), { en: "<1s", fr: nb("<1 s"), de: nb("<1 Sek.") }],
  ["a time per card", () => perCardTimeText(1500), { en: "1.5s", fr: nb("1,5 s"), de: nb("1,5 Sek.") }],
  ["a card seen days ago", () => agoLabel(NOW - 3 * DAY_MS, NOW), { en: "3 D AGO", fr: "IL Y A 3 JOURS", de: "VOR 3 TAGEN" }],
  ["a one-day interval", () => intervalLabel(1), { en: "1 DAY", fr: "1 JOUR", de: "1 TAG" }],
  [
    "the voice hint",
    () => nativeStatusText("Tap Ctrl+Alt+Space to talk."),
    {
      en: "Tap Ctrl+Alt+Space to talk.",
      fr: "Appuie sur Ctrl+Alt+Space pour parler.",
      de: "Drücke Ctrl+Alt+Space, um zu sprechen.",
    },
  ],
  [
    "the voice budget's error card",
    () => statusErrorCard({ kind: "error", message: "You have used up this month's AI budget.", code: "budgetExceeded" })!.text,
    {
      en: "You have used up this month's AI budget.",
      fr: "Tu as épuisé le budget IA de ce mois-ci.",
      de: "Du hast das KI-Budget dieses Monats aufgebraucht.",
    },
  ],
  [
    "an approval's reason",
    () => approvalReasonText("can reach the network"),
    {
      en: "can reach the network",
      fr: "peut accéder au réseau",
      de: "kann auf das Netzwerk zugreifen",
    },
  ],
  [
    "a native text not known here",
    () => nativeStatusText("Voice needs a newer relay."),
    {
      en: "Voice needs a newer relay.",
      fr: "Voice needs a newer relay.",
      de: "Voice needs a newer relay.",
    },
  ],
  [
    "an empty reply's notice",
    () => replySummary('<task id="t1"/>'),
    {
      en: "Zintra replied.",
      fr: "Zintra a répondu.",
      de: "Zintra hat geantwortet.",
    },
  ],
  [
    "the day's read for an account without a name",
    () => briefingFallbackText({ profileName: "", tasks: [], overloadWarnings: [] } as unknown as BriefingRequest),
    { en: /^Your calendar is quiet today\./, fr: /^Ton calendrier est calme/, de: /^Dein Kalender ist heute ruhig\./ },
  ],
  ["a file of no known kind", () => fileKindLabel("notes", "application/x-unknown"), { en: "FILE", fr: "FICHIER", de: "DATEI" }],
  ["the table block found by its shown name", () => slashItems([TABLE_BLOCK], "tabelle").length.toString(), { en: "0", fr: "0", de: "1" }],
  ["an old conversation's date", () => relativeTime(NOW - 30 * DAY_MS, NOW), { en: "5/11/2026", fr: "11/05/2026", de: "11.5.2026" }],
  // The abbreviation's full stop differs between ICU versions.
  ["a weekday", () => weekdayLabel(SUNDAY), { en: "SUN", fr: /^DIM\.?$/, de: /^SO\.?$/ }],
];

describe.each(["en", "fr", "de"] as const)("in %s", (code) => {
  // A whole language loads in several seconds on a busy machine.
  beforeAll(async () => {
    installFakeNative();
    expect(await setLocale(code)).toBe(true);
  }, 30_000);

  it.each(cases)("%s reads naturally", (_name, text, expected) => {
    const want = expected[code];
    if (typeof want === "string") expect(text()).toBe(want);
    else expect(text()).toMatch(want);
  });
});

afterAll(() => setLocale("en"));
