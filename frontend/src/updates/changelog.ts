// Release notes: the changelog the native side fetches, checked for its shape
// and cached on this device for the times it cannot be fetched.
import { formatDate } from "../appearance/format";
import { invoke } from "../bridge/commands";
import { errorText } from "../bridge/errors";
import { createCell } from "../storage/cell";

export const SECTION_KINDS = ["breaking", "added", "fixed", "faster", "reverted"] as const;
export type SectionKind = (typeof SECTION_KINDS)[number];

export interface ChangelogEntry {
  text: string;
  label?: string;
  commit?: string;
  internal?: boolean;
}

export interface ChangelogSection {
  kind: SectionKind;
  entries: ChangelogEntry[];
}

export interface ChangelogVersion {
  version: string;
  date: string;
  sections: ChangelogSection[];
}

export interface Changelog {
  schema: number;
  latest: string;
  versions: ChangelogVersion[];
}

const SUPPORTED_SCHEMA = 1;

const cache = createCell<string>({ key: "zintra:changelog", defaultValue: "" });

/** The changelog in the text, or null when it does not have the expected shape. */
export function parseChangelog(text: string): Changelog | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const raw = value as Record<string, unknown>;
  if (typeof raw.latest !== "string" || !Array.isArray(raw.versions) || raw.versions.length === 0) return null;
  return {
    schema: typeof raw.schema === "number" ? raw.schema : SUPPORTED_SCHEMA,
    latest: raw.latest,
    versions: raw.versions.map(readVersion).filter((version): version is ChangelogVersion => version !== null),
  };
}

const text = (value: unknown) => (typeof value === "string" ? value : "");

function readVersion(input: unknown): ChangelogVersion | null {
  if (typeof input !== "object" || input === null) return null;
  const raw = input as Record<string, unknown>;
  if (typeof raw.version !== "string") return null;
  const sections = (Array.isArray(raw.sections) ? raw.sections : []).flatMap((section): ChangelogSection[] => {
    if (typeof section !== "object" || section === null) return [];
    const { kind, entries } = section as Record<string, unknown>;
    if (!(SECTION_KINDS as readonly unknown[]).includes(kind) || !Array.isArray(entries)) return [];
    return [{ kind: kind as SectionKind, entries: entries.flatMap(readEntry) }];
  });
  return { version: raw.version.replace(/^v/, ""), date: text(raw.date), sections };
}

function readEntry(input: unknown): ChangelogEntry[] {
  if (typeof input !== "object" || input === null) return [];
  const raw = input as Record<string, unknown>;
  if (typeof raw.text !== "string") return [];
  return [
    {
      text: raw.text,
      label: typeof raw.label === "string" ? raw.label : undefined,
      commit: typeof raw.commit === "string" ? raw.commit : undefined,
      internal: raw.internal === true,
    },
  ];
}

export function readCachedChangelog(): Changelog | null {
  return parseChangelog(cache.read());
}

export async function loadChangelog(): Promise<{ changelog: Changelog | null; offline: boolean }> {
  const cached = readCachedChangelog();
  try {
    const fetched = await invoke("fetch_changelog");
    const body = typeof fetched === "string" ? fetched : JSON.stringify(fetched);
    const changelog = parseChangelog(body);
    if (!changelog) throw new Error("changelog: unrecognised shape");
    if (changelog.schema > SUPPORTED_SCHEMA) {
      console.warn(`[changelog] schema ${changelog.schema} is newer than ${SUPPORTED_SCHEMA}; keeping the cache`);
      return { changelog: cached, offline: false };
    }
    cache.write(body);
    return { changelog, offline: false };
  } catch (error) {
    console.warn(`[changelog] ${errorText(error)}`);
    return { changelog: cached, offline: true };
  }
}

/** The sections in display order with their visible entries; empty sections left out. */
export function visibleSections(version: ChangelogVersion): ChangelogSection[] {
  return SECTION_KINDS.flatMap((kind) => {
    const entries = version.sections
      .filter((section) => section.kind === kind)
      .flatMap((section) => section.entries.filter((e) => !e.internal));
    return entries.length > 0 ? [{ kind, entries }] : [];
  });
}

export function findVersion(changelog: Changelog | null, version: string): ChangelogVersion | null {
  const wanted = version.replace(/^v/, "");
  return changelog?.versions.find((entry) => entry.version === wanted && visibleSections(entry).length > 0) ?? null;
}

/** Versions with something to show, newest first as the file lists them, at most `limit`. */
export function shownVersions(changelog: Changelog | null, limit = 12): ChangelogVersion[] {
  return (changelog?.versions ?? []).filter((version) => visibleSections(version).length > 0).slice(0, limit);
}

/** "2026-03-04" as day, short month and year, read in UTC; a date that does not parse is shown as stored. */
export function releaseDate(date: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return date;
  const when = new Date(Date.UTC(+match[1], +match[2] - 1, +match[3]));
  if (when.getUTCDate() !== +match[3] || when.getUTCMonth() !== +match[2] - 1) return date;
  return formatDate(when, { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" });
}
