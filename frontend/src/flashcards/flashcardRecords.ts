// Decks, cards and deck folders as the page reads and writes them: every field
// is cleaned on read so that a malformed record never stops a view.
export type Grade = "again" | "hard" | "good" | "easy";
export type CardState = "new" | "learning" | "review";

export const GRADES: readonly Grade[] = ["again", "hard", "good", "easy"];
export const DECK_ICONS = ["cards", "book", "globe", "idea", "flask", "code", "sigma", "music", "star"] as const;
export const DECK_ACCENTS = ["sage", "amber", "rose", "sky", "neutral"] as const;
export type DeckIcon = (typeof DECK_ICONS)[number];
export type DeckAccent = (typeof DECK_ACCENTS)[number];

export interface DeckConfig {
  newPerDay?: number;
  learningStepsMinutes?: number[];
}

export interface Deck {
  id: string;
  name: string;
  description: string;
  icon: string;
  accent: string;
  folderId?: string;
  config?: DeckConfig;
  archivedAt?: number;
  createdAt: number;
  updatedAt: number;
}

export interface ReviewLog {
  ts: number;
  grade: Grade;
  state?: CardState;
  ms?: number;
  ivl: number;
}

export interface CardExtra {
  tags?: string[];
  hint?: string;
  example?: string;
  pronunciation?: string;
  type?: string;
}

export interface Card {
  id: string;
  deckId: string;
  front: string;
  back: string;
  extra?: CardExtra;
  state: CardState;
  dueDate?: number;
  intervalDays: number;
  ease: number;
  reps: number;
  lapses: number;
  lastReviewedAt?: number;
  history?: ReviewLog[];
  createdAt: number;
  updatedAt: number;
}

export interface FlashcardFolder {
  id: string;
  name: string;
  parentId?: string;
  color?: string;
  icon?: string;
  createdAt: number;
  updatedAt: number;
}

type Raw = Record<string, unknown>;

const text = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);
const finite = (value: unknown): number | undefined => (typeof value === "number" && Number.isFinite(value) ? value : undefined);
const optionalText = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);
const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;

/** Drops the keys whose value is undefined, so that absent fields stay absent when stored. */
export function withoutUndefined<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined)) as T;
}

export function newId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `id-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;
}

function normalizeConfig(value: unknown): DeckConfig | undefined {
  if (!value || typeof value !== "object") return undefined;
  const raw = value as Raw;
  const steps = Array.isArray(raw.learningStepsMinutes)
    ? raw.learningStepsMinutes.filter((step): step is number => finite(step) !== undefined)
    : undefined;
  return withoutUndefined({ newPerDay: finite(raw.newPerDay), learningStepsMinutes: steps });
}

export function normalizeDeck(value: unknown): Deck {
  const raw = (value ?? {}) as Raw;
  return withoutUndefined({
    id: text(raw.id),
    name: text(raw.name),
    description: text(raw.description),
    icon: oneOf(raw.icon, DECK_ICONS, "cards"),
    accent: text(raw.accent, "sage") || "sage",
    folderId: optionalText(raw.folderId),
    config: normalizeConfig(raw.config),
    archivedAt: finite(raw.archivedAt),
    createdAt: finite(raw.createdAt) ?? 0,
    updatedAt: finite(raw.updatedAt) ?? 0,
  });
}

function normalizeLog(value: unknown): ReviewLog | null {
  if (!value || typeof value !== "object") return null;
  const raw = value as Raw;
  const ts = finite(raw.ts);
  if (ts === undefined || !GRADES.includes(raw.grade as Grade)) return null;
  return withoutUndefined({
    ts,
    grade: raw.grade as Grade,
    state: ["new", "learning", "review"].includes(raw.state as string) ? (raw.state as CardState) : undefined,
    ms: finite(raw.ms),
    ivl: finite(raw.ivl) ?? 0,
  });
}

function normalizeExtra(value: unknown): CardExtra | undefined {
  if (!value || typeof value !== "object") return undefined;
  const raw = value as Raw;
  const tags = Array.isArray(raw.tags) ? raw.tags.filter((tag): tag is string => typeof tag === "string") : undefined;
  const extra = withoutUndefined({
    ...(raw as CardExtra),
    tags,
    hint: optionalText(raw.hint),
    example: optionalText(raw.example),
  });
  return Object.keys(extra).length > 0 ? extra : undefined;
}

export function normalizeCard(value: unknown): Card {
  const raw = (value ?? {}) as Raw;
  const history = Array.isArray(raw.history) ? raw.history.map(normalizeLog).filter((log): log is ReviewLog => log !== null) : undefined;
  return withoutUndefined({
    id: text(raw.id),
    deckId: text(raw.deckId),
    front: text(raw.front),
    back: text(raw.back),
    extra: normalizeExtra(raw.extra),
    state: oneOf(raw.state, ["new", "learning", "review"] as const, "new"),
    dueDate: finite(raw.dueDate),
    intervalDays: Math.max(0, finite(raw.intervalDays) ?? 0),
    ease: typeof raw.ease === "number" ? raw.ease : 2.5,
    reps: Math.max(0, Math.round(finite(raw.reps) ?? 0)),
    lapses: Math.max(0, Math.round(finite(raw.lapses) ?? 0)),
    lastReviewedAt: finite(raw.lastReviewedAt),
    history,
    createdAt: finite(raw.createdAt) ?? 0,
    updatedAt: finite(raw.updatedAt) ?? 0,
  });
}

export function normalizeFolder(value: unknown): FlashcardFolder {
  const raw = (value ?? {}) as Raw;
  return withoutUndefined({
    id: text(raw.id),
    name: text(raw.name),
    parentId: optionalText(raw.parentId),
    color: optionalText(raw.color),
    icon: optionalText(raw.icon),
    createdAt: finite(raw.createdAt) ?? 0,
    updatedAt: finite(raw.updatedAt) ?? 0,
  });
}

export function newDeck(fields: {
  name: string;
  description?: string;
  icon?: string;
  accent?: string;
  folderId?: string;
  config?: DeckConfig;
}): Deck {
  const now = Date.now();
  return withoutUndefined({
    id: newId(),
    name: fields.name.trim(),
    description: (fields.description ?? "").trim(),
    icon: fields.icon ?? "cards",
    accent: fields.accent ?? "sage",
    folderId: fields.folderId,
    config: fields.config,
    createdAt: now,
    updatedAt: now,
  });
}

export function newFlashcardFolder(fields: { name: string; parentId?: string; color?: string; icon?: string }): FlashcardFolder {
  const now = Date.now();
  return withoutUndefined({
    id: newId(),
    name: fields.name.trim(),
    parentId: fields.parentId,
    color: fields.color,
    icon: fields.icon,
    createdAt: now,
    updatedAt: now,
  });
}

export function newCard(fields: { deckId: string; front: string; back: string; extra?: CardExtra }): Card {
  const now = Date.now();
  return withoutUndefined({
    id: newId(),
    deckId: fields.deckId,
    front: fields.front.trim(),
    back: fields.back.trim(),
    extra: fields.extra,
    state: "new",
    intervalDays: 0,
    ease: 2.5,
    reps: 0,
    lapses: 0,
    createdAt: now,
    updatedAt: now,
  });
}

/** The extra with its tags replaced; an extra left without fields is absent. */
export function extraWithTags(extra: CardExtra | undefined, tags: string[]): CardExtra | undefined {
  const next = withoutUndefined({ ...extra, tags: tags.length > 0 ? tags : undefined });
  return Object.keys(next).length > 0 ? next : undefined;
}
