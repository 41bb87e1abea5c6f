// Light or dark (optionally by time of day), palette, colour theme and text
// size: stored per machine, applied as classes on the document element, and
// announced to the other windows.
import { emit, logFailure } from "../bridge/commands";
import { createCell, memberOf } from "../storage/cell";
import {
  COLOUR_THEME_IDS,
  PALETTE_IDS,
  UI_SCALES,
  UI_SCALE_IDS,
  type ColourThemeId,
  type PaletteId,
  type Theme,
  type ThemeMode,
  type ThemeSchedule,
  type UiScale,
} from "./looks";

const MINUTES_PER_DAY = 1440;
export const DEFAULT_SCHEDULE: ThemeSchedule = { lightAt: 420, darkAt: 1140 };

function parseSchedule(text: string): ThemeSchedule | null {
  const parts = text.split(",");
  if (parts.length !== 2) return null;
  const [lightAt, darkAt] = parts.map((part) => (part.trim() === "" ? NaN : Number(part)));
  const valid = (n: number) => Number.isInteger(n) && n >= 0 && n < MINUTES_PER_DAY;
  return valid(lightAt) && valid(darkAt) ? { lightAt, darkAt } : null;
}

export const themeCell = createCell<Theme>({ key: "zintra.theme", defaultValue: "light", parse: memberOf(["light", "dark"]) });
export const themeModeCell = createCell<ThemeMode>({
  key: "zintra.themeMode",
  defaultValue: "manual",
  parse: memberOf(["manual", "auto"]),
});
export const themeScheduleCell = createCell<ThemeSchedule>({
  key: "zintra.themeSchedule",
  defaultValue: DEFAULT_SCHEDULE,
  parse: parseSchedule,
  serialize: (s) => `${s.lightAt},${s.darkAt}`,
});
export const paletteCell = createCell<PaletteId>({ key: "zintra.palette", defaultValue: "original", parse: memberOf(PALETTE_IDS) });
export const colourThemeCell = createCell<ColourThemeId>({
  key: "zintra.themePalette",
  defaultValue: "sage",
  parse: memberOf(COLOUR_THEME_IDS),
});
export const uiScaleCell = createCell<UiScale>({ key: "zintra.uiScale", defaultValue: "medium", parse: memberOf(UI_SCALE_IDS) });

/** The theme the schedule gives at a minute of the local day. */
export function scheduledTheme(minute: number, schedule: ThemeSchedule): Theme {
  const { lightAt, darkAt } = schedule;
  if (lightAt === darkAt) return "light";
  if (lightAt < darkAt) return minute >= lightAt && minute < darkAt ? "light" : "dark";
  return minute >= darkAt && minute < lightAt ? "dark" : "light";
}

function minuteOfDay(now: Date): number {
  return now.getHours() * 60 + now.getMinutes();
}

export function effectiveTheme(now = new Date()): Theme {
  if (themeModeCell.read() === "manual") return themeCell.read();
  return scheduledTheme(minuteOfDay(now), themeScheduleCell.read());
}

/** Milliseconds until just after the nearer schedule boundary. */
export function msUntilNextBoundary(minute: number, schedule: ThemeSchedule): number {
  const until = (boundary: number) => (boundary - minute + MINUTES_PER_DAY) % MINUTES_PER_DAY || MINUTES_PER_DAY;
  return Math.min(until(schedule.lightAt), until(schedule.darkAt)) * 60_000 + 1_000;
}

const root = () => document.documentElement;

export function applyTheme(theme: Theme): void {
  root().classList.toggle("dark", theme === "dark");
}

export function appliedTheme(): Theme {
  return root().classList.contains("dark") ? "dark" : "light";
}

function replacePrefixedClass(prefix: string, id: string, defaultId: string): void {
  const classes = root().classList;
  for (const name of [...classes]) if (name.startsWith(prefix)) classes.remove(name);
  if (id !== defaultId) classes.add(prefix + id);
}

export function applyPalette(id: string): void {
  replacePrefixedClass("palette-", (PALETTE_IDS as string[]).includes(id) ? id : "original", "original");
}

export function applyColourTheme(id: string): void {
  replacePrefixedClass("theme-", (COLOUR_THEME_IDS as string[]).includes(id) ? id : "sage", "sage");
}

export function applyUiScale(scale: UiScale = uiScaleCell.read()): void {
  const percent = UI_SCALES.find((entry) => entry.id === scale)?.percent ?? 114;
  root().style.fontSize = `${percent}%`;
}

let timer: ReturnType<typeof setTimeout> | null = null;
let schedulerStarted = false;

function announceTheme(theme: Theme): void {
  logFailure(emit("zintra://theme-changed", theme), "emit theme change");
}

function planTimer(): void {
  if (timer) clearTimeout(timer);
  timer = null;
  if (!schedulerStarted || themeModeCell.read() !== "auto") return;
  timer = setTimeout(checkSchedule, msUntilNextBoundary(minuteOfDay(new Date()), themeScheduleCell.read()));
}

function checkSchedule(): void {
  if (themeModeCell.read() === "auto") {
    const theme = effectiveTheme();
    if (theme !== appliedTheme()) {
      applyTheme(theme);
      announceTheme(theme);
    }
  }
  planTimer();
}

/** Keeps an automatic theme in step with the clock; started once per window. */
export function startThemeScheduler(): void {
  if (schedulerStarted) return;
  schedulerStarted = true;
  window.addEventListener("focus", checkSchedule);
  document.addEventListener("visibilitychange", checkSchedule);
  planTimer();
}

function applyAndAnnounce(): void {
  const theme = effectiveTheme();
  planTimer();
  applyTheme(theme);
  announceTheme(theme);
}

export function setTheme(theme: Theme): void {
  themeCell.write(theme);
  themeModeCell.write("manual");
  applyAndAnnounce();
}

export function setThemeMode(mode: ThemeMode): void {
  themeModeCell.write(mode);
  applyAndAnnounce();
}

export function setThemeSchedule(schedule: ThemeSchedule): void {
  themeScheduleCell.write(schedule);
  applyAndAnnounce();
}

export function setPalette(id: PaletteId): void {
  paletteCell.write(id);
  applyPalette(id);
  logFailure(emit("zintra://palette-changed", id), "emit palette change");
}

export function setThemePalette(id: ColourThemeId): void {
  colourThemeCell.write(id);
  applyColourTheme(id);
  logFailure(emit("zintra://theme-palette-changed", id), "emit theme palette change");
}

export function setUiScale(scale: UiScale): void {
  uiScaleCell.write(scale);
  applyUiScale(scale);
}

/** Applies every stored choice; a shield window is always dark. */
export function applyStoredLook(options: { forceDark?: boolean } = {}): void {
  applyUiScale();
  applyTheme(options.forceDark ? "dark" : effectiveTheme());
  applyPalette(paletteCell.read());
  applyColourTheme(colourThemeCell.read());
}
