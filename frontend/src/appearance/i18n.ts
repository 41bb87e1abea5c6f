// Translation set-up: English is built in; the other languages load on demand.
import i18next, { type TOptions } from "i18next";
import { createChangeChannel, CHANNELS, type ChangeChannel } from "../bridge/changeChannel";
import { createCell } from "../storage/cell";
import en, { type ResourceTree } from "../locales/en";

export const LOCALES = [
  { code: "en", name: "English", tag: "en-US" },
  { code: "it", name: "Italiano", tag: "it-IT" },
  { code: "es", name: "Español", tag: "es-ES" },
  { code: "fr", name: "Français", tag: "fr-FR" },
  { code: "de", name: "Deutsch", tag: "de-DE" },
] as const;

export type LocaleCode = (typeof LOCALES)[number]["code"];
const CODES = LOCALES.map((locale) => locale.code) as LocaleCode[];

export function isLocaleCode(value: unknown): value is LocaleCode {
  return typeof value === "string" && (CODES as string[]).includes(value);
}

export const localeCell = createCell<LocaleCode>({
  key: "zintra.locale",
  defaultValue: "en",
  parse: (text) => (isLocaleCode(text) ? text : "en"),
});

let channel: ChangeChannel<{ locale: LocaleCode }> | null = null;

/** The locale's change channel, made on first use: the bridge's error texts load this module while the bridge itself is loading. */
export function localeChannel(): ChangeChannel<{ locale: LocaleCode }> {
  channel ??= createChangeChannel<{ locale: LocaleCode }>(CHANNELS.locale);
  return channel;
}

/** Each language's index module exports one tree per namespace, under the namespace's name. */
const MODULES: Record<Exclude<LocaleCode, "en">, () => Promise<ResourceTree>> = {
  it: () => import("../locales/it/index"),
  es: () => import("../locales/es/index"),
  fr: () => import("../locales/fr/index"),
  de: () => import("../locales/de/index"),
};

const loaded = new Set<LocaleCode>(["en"]);

export const i18n = i18next.createInstance();

function ensureEngine(): void {
  if (i18n.isInitialized) return;
  void i18n.init({
    resources: { en },
    lng: "en",
    fallbackLng: "en",
    ns: Object.keys(en),
    defaultNS: "common",
    interpolation: { escapeValue: false },
    returnEmptyString: false,
    initAsync: false,
  });
}

/** The first preferred language whose primary subtag we speak, else English. */
export function detectLocale(preferred: readonly string[]): LocaleCode {
  for (const tag of preferred) {
    const primary = tag.toLowerCase().split("-")[0];
    if (isLocaleCode(primary)) return primary;
  }
  return "en";
}

/** Loads a language's texts once; a failed load leaves English and is tried again next time. */
async function loadBundle(code: LocaleCode): Promise<boolean> {
  if (loaded.has(code)) return true;
  try {
    const bundle = await MODULES[code as Exclude<LocaleCode, "en">]();
    for (const namespace of Object.keys(en) as (keyof ResourceTree)[]) {
      i18n.addResourceBundle(code, namespace, bundle[namespace], true, true);
    }
    loaded.add(code);
    return true;
  } catch (error) {
    console.warn(`[zintra] load ${code} translations failed:`, error);
    return false;
  }
}

/** Switches to the language, or stays in English when its texts cannot be loaded; resolves with whether it could. */
async function switchEngine(code: LocaleCode): Promise<boolean> {
  ensureEngine();
  const ready = await loadBundle(code);
  const target = ready ? code : "en";
  if (i18n.language !== target) await i18n.changeLanguage(target);
  if (typeof document !== "undefined") document.documentElement.lang = target;
  return ready;
}

/** Resolves the stored or detected language and switches to it; run once at boot. */
export async function initLanguage(): Promise<void> {
  ensureEngine();
  let code: LocaleCode;
  if (localeCell.exists()) {
    code = localeCell.read();
  } else {
    code = detectLocale(typeof navigator === "undefined" ? [] : (navigator.languages ?? [navigator.language]));
    localeCell.write(code);
  }
  if (code !== "en") await switchEngine(code);
}

/** Resolves with false when the language's texts could not be loaded (the choice is still stored). */
export async function setLocale(code: string): Promise<boolean> {
  if (!isLocaleCode(code)) return false;
  const loaded = await switchEngine(code);
  localeCell.write(code);
  localeChannel().emit({ locale: code });
  return loaded;
}

/** Applies a locale announced by another window or view. */
export async function followLocale(code: string): Promise<void> {
  if (isLocaleCode(code)) await switchEngine(code);
}

export function currentLocale(): LocaleCode {
  const language = i18n.language;
  return isLocaleCode(language) ? language : "en";
}

export function localeTag(code: LocaleCode = currentLocale()): string {
  return LOCALES.find((locale) => locale.code === code)?.tag ?? "en-US";
}

/** Looks a text up in the current language; an untranslated key falls back to English. */
export function t(key: string, options?: TOptions): string {
  ensureEngine();
  return i18n.t(key, options as TOptions) as string;
}

/** A translated label, or the given fallback when the key has no text in any language. */
export function tOr(key: string, fallback: string, options?: TOptions): string {
  ensureEngine();
  return i18n.exists(key) ? t(key, options) : fallback;
}
