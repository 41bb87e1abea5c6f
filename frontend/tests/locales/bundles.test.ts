import { describe, expect, it } from "vitest";
import { setLocale, t } from "../../src/appearance/i18n";
import en from "../../src/locales/en";
import * as de from "../../src/locales/de/index";
import * as es from "../../src/locales/es/index";
import * as fr from "../../src/locales/fr/index";
import * as it_ from "../../src/locales/it/index";
import { installFakeNative } from "../support/fakeNative";

type Tree = { [key: string]: string | Tree };

/** Every text of a bundle by its full key, "namespace:dotted.path". */
function texts(bundle: object): Map<string, string> {
  const out = new Map<string, string>();
  const walk = (node: Tree, key: string) => {
    for (const [name, value] of Object.entries(node)) {
      const next = key.endsWith(":") ? key + name : `${key}.${name}`;
      if (typeof value === "string") out.set(next, value);
      else walk(value, next);
    }
  };
  for (const [namespace, tree] of Object.entries(bundle)) walk(tree as Tree, `${namespace}:`);
  return out;
}

const english = texts(en);
const pluralBases = new Set([...english.keys()].filter((key) => key.endsWith("_other")).map((key) => key.slice(0, -"_other".length)));
const pluralBase = (key: string) => {
  const base = key.replace(/_(zero|one|two|few|many|other)$/, "");
  return base !== key && pluralBases.has(base) ? base : null;
};

/** The keys a language must have, each with the English text it stands for: every plural form the language uses, and the rest as in English. */
function expectedKeys(code: string): Map<string, string> {
  const expected = new Map<string, string>();
  for (const [key, text] of english) if (!pluralBase(key)) expected.set(key, text);
  for (const base of pluralBases) {
    for (const category of new Intl.PluralRules(code).resolvedOptions().pluralCategories) {
      expected.set(`${base}_${category}`, english.get(`${base}_${category}`) ?? english.get(`${base}_other`)!);
    }
  }
  return expected;
}

const placeholders = (text: string) => [...new Set([...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]))].sort();
const hasWords = (text: string) => /\p{L}{2}/u.test(text.replace(/\{\{[^}]*\}\}/g, ""));

/** Texts that read the same in every language: names, key combinations, units and symbols (a plural by its key without the form). */
const NAMES_AND_KEYS = [
  "common:app.name",
  "common:groupicons.github",
  "common:sidebar.chatShortcut",
  "common:sidebar.searchShortcut",
  "common:searchpanel.esc",
  "chat:add.imageHint",
  "chat:quotes.0.author",
  "chat:quotes.2.author",
  "chat:quotes.3.author",
  "chat:quotes.4.author",
  "notifications:kind.chat",
  "tour:done.search.keys",
  "tour:done.chat.keys",
  "tour:done.quick.keys",
  "tasks:reminder.minutes",
  "focus:setup.minutes",
  "chat:cards.minutes",
  "flashcards:span.minutes",
  "common:widget.zintra",
  "settings:currency.EUR",
  "prefs:common.min",
  "projects:linkDialog.url",
  "today:board.sizeShort.full",
  "flashcards:formula.kicker",
  "flashcards:sheet.emoji",
  "focus:setup.pomodoro",
  "today:header.focusLine",
  "finance:health.heading",
];

/** Words each language shares with English. */
const SAME_AS_ENGLISH: Record<string, string[]> = {
  it: [
    ...NAMES_AND_KEYS,
    "common:fileBadge",
    "prefs:voice.detected",
    "common:page.hub",
    "common:page.companion",
    "common:sidebar.chat",
    "common:sidebar.offline",
    "common:authgate.email",
    "common:authgate.password",
    "settings:navGroup.account",
    "settings:nav.account.title",
    "settings:accountsection.account",
    "settings:accountsection.email",
    "settings:accountsection.password",
    "settings:uisection.auto",
    "tour:stop.companion.title",
    "notes:blockeditor.link",
    "notes:blocks.file",
    "projects:role.editor",
    "flashcards:ai.file",
    "flashcards:stats.mature",
    "chat:cards.no",
    "chat:agent.no",
    "chat:agent.inFolder",
    "chat:mode.chat",
    "chat:mode.computer",
    "common:searchpanel.inParent",
    "focus:prefs.privacy",
    "finance:chart.base",
    "finance:whatif.base",
    "finance:whatif.baseTag",
    "finance:whatif.scenario",
    "quick:todos.back",
  ],
  es: [
    ...NAMES_AND_KEYS,
    "prefs:voice.detected",
    "common:page.hub",
    "common:page.companion",
    "common:sidebar.chat",
    "common:groupicons.terminal",
    "notifications:kind.terminal",
    "terminals:layouts.summary",
    "settings:navGroup.personal",
    "settings:uisection.auto",
    "settings:palette.original",
    "prefs:categories.color",
    "notes:noteeditor.color",
    "projects:form.color",
    "calendar:zones.color",
    "flashcards:sheet.color",
    "tour:stop.companion.title",
    "projects:role.editor",
    "flashcards:ai.material",
    "chat:cards.no",
    "chat:agent.no",
    "chat:mode.chat",
    "focus:activity.categories.neutral",
    "finance:chart.base",
    "finance:whatif.base",
    "finance:whatif.baseTag",
    "finance:categories.color",
    "finance:form.color",
    "automations:editor.kind.manual",
    "quick:todos.back",
  ],
  fr: [
    ...NAMES_AND_KEYS,
    "prefs:voice.detected",
    "common:page.hub",
    "common:page.companion",
    "common:page.notes",
    "common:sidebar.chat",
    "common:groupicons.terminal",
    "common:workspace.olive",
    "common:workspace.rose",
    "common:workspace.mauve",
    "common:searchpanel.pages",
    "settings:nav.notifications.title",
    "settings:uisection.auto",
    "settings:uisection.palette",
    "settings:palette.graphite",
    "settings:palette.eucalyptus",
    "notifications:title",
    "notifications:bell",
    "notifications:kind.terminal",
    "prefs:categories.style",
    "developer:mcp.notes",
    "developer:mcp.port",
    "updates:version",
    "tasks:reminder.minutesPlaceholder",
    "tasks:form.effort",
    "tour:stop.notes.title",
    "tour:stop.companion.title",
    "sharing:noun.note",
    "notes:page.tabTitle",
    "notes:notessidebar.heading",
    "notes:notessidebar.sections",
    "notes:colors.rose",
    "notes:colors.violet",
    "notes:blocks.image",
    "notes:blocks.code",
    "projects:section.note",
    "projects:section.date",
    "projects:dateDialog.eyebrow",
    "projects:form.description",
    "projects:colors.rose",
    "projects:colors.violet",
    "calendar:page.zones",
    "calendar:page.multi",
    "flashcards:sheet.description",
    "flashcards:sheet.accents.rose",
    "flashcards:editor.question",
    "flashcards:editor.previewQuestion",
    "flashcards:ai.questions",
    "chat:composer.label",
    "chat:cards.source",
    "chat:cards.sources",
    "focus:setup.intention",
    "focus:setup.technique",
    "focus:session.pause",
    "finance:chart.base",
    "finance:whatif.base",
    "finance:whatif.baseTag",
    "finance:io.type",
    "finance:io.columns.type",
    "finance:io.columns.date",
    "finance:io.net",
    "finance:widgets.net",
    "finance:categories.colors.rose",
    "finance:categories.colors.violet",
    "finance:categories.icons.dollar",
    "finance:form.source",
    "finance:form.note",
    "finance:review.transactions",
    "chat:mode.label",
    "chat:mode.chat",
    "terminals:layouts.summary",
    "common:colour.rose",
    "common:colour.violet",
    "quick:conversations",
    "quick:notesButton",
    "quick:notes.fallbackTitle",
    "quick:notes.chip",
  ],
  de: [
    ...NAMES_AND_KEYS,
    "common:page.hub",
    "common:page.companion",
    "common:page.checkins",
    "common:page.terminals",
    "common:sidebar.chat",
    "common:sidebar.offline",
    "common:groupicons.terminal",
    "common:workspace.sand",
    "common:tabstrip.tabs",
    "common:groupeditor.name",
    "settings:uisection.palette",
    "settings:palette.original",
    "notifications:kind.terminal",
    "notifications:kind.update",
    "prefs:voice.status",
    "prefs:voice.persona",
    "prefs:categories.name",
    "prefs:categories.alarm",
    "developer:mcp.port",
    "updates:version",
    "updates:status",
    "tasks:reminder.alarm",
    "tasks:page.status",
    "tasks:form.labels",
    "tour:stop.companion.title",
    "notes:colors.ink3",
    "notes:blockeditor.link",
    "notes:blockeditor.text",
    "notes:blockeditor.block",
    "notes:blocks.text",
    "notes:blocks.code",
    "projects:section.link",
    "projects:linkDialog.eyebrow",
    "projects:form.name",
    "calendar:zones.name",
    "flashcards:sheet.name",
    "flashcards:sheet.accents.neutral",
    "flashcards:ai.material",
    "habits:editor.name",
    "focus:activity.categories.neutral",
    "terminals:page.title",
    "chat:agent.inFolder",
    "common:searchpanel.inParent",
    "chat:mode.chat",
    "chat:mode.computer",
    "files:history.details",
    "finance:categories.colors.ink3",
    "finance:categories.icons.dollar",
    "common:colour.ink3",
    "common:hubApp.checkins.name",
    "common:hubApp.terminals.name",
    "integrations:sheet.optional",
    "quick:todos.title",
    "quick:todos.back",
    "quick:todos.chip",
  ],
};

const LANGUAGES: [string, object][] = [
  ["it", it_],
  ["es", es],
  ["fr", fr],
  ["de", de],
];

describe.each(LANGUAGES)("the %s bundle", (code, bundle) => {
  const translated = texts(bundle);
  const expected = expectedKeys(code);

  it("has every English key, each plural form the language uses, and nothing else", () => {
    expect([...translated.keys()].filter((key) => !expected.has(key))).toEqual([]);
    expect([...expected.keys()].filter((key) => !translated.has(key))).toEqual([]);
  });

  it("keeps the placeholders of each English text", () => {
    const wrong = [...translated]
      .filter(([key, text]) => expected.has(key) && placeholders(text).join() !== placeholders(expected.get(key)!).join())
      .map(([key, text]) => `${key}: ${text}`);
    expect(wrong).toEqual([]);
  });

  it("translates every text but names and words the language shares with English", () => {
    const allowed = new Set(SAME_AS_ENGLISH[code]);
    const empty = [...translated].filter(([, text]) => text.trim() === "").map(([key]) => key);
    const untranslated = [...translated]
      .filter(([key, text]) => !allowed.has(pluralBase(key) ?? key) && hasWords(text) && text === expected.get(key))
      .map(([key, text]) => `${key}: ${text}`);
    expect(empty).toEqual([]);
    expect(untranslated).toEqual([]);
    expect([...allowed].filter((key) => !english.has(key) && !pluralBases.has(key))).toEqual([]);
  });
});

describe("a bundle loaded on demand", () => {
  it.each([
    ["it", 1, "Ogni giorno"],
    ["it", 3, "Ogni 3 giorni"],
    ["es", 1, "Cada día"],
    ["es", 3, "Cada 3 días"],
    ["fr", 1, "Chaque jour"],
    ["fr", 3, "Tous les 3 jours"],
    ["de", 1, "Jeden Tag"],
    ["de", 3, "Alle 3 Tage"],
  ])("%s says every %i days as %s", async (code, count, text) => {
    installFakeNative();
    expect(await setLocale(code)).toBe(true);
    expect(t("tasks:repeat.summaryEvery.daily", { count })).toBe(text);
  });

  // French counts zero as one; German does not.
  it.each([
    ["fr", 0, "0 jour"],
    ["fr", 1, "1 jour"],
    ["fr", 2, "2 jours"],
    ["de", 0, "0 Tage"],
    ["de", 1, "1 Tag"],
    ["de", 2, "2 Tage"],
  ])("%s counts %i days as %s", async (code, count, text) => {
    installFakeNative();
    expect(await setLocale(code)).toBe(true);
    expect(t("habits:page.days", { count })).toBe(text);
  });
});
