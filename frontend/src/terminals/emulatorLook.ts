// How a terminal pane looks: its font, its size steps and its colours from the theme.
import type { ITheme } from "@xterm/xterm";

export const FONT_FAMILY = 'ui-monospace, SFMono-Regular, "SF Mono", Menlo, Consolas, "Liberation Mono", monospace';
export const MIN_FONT = 7;
export const MAX_FONT = 40;

/** The base size follows the interface's text size. */
export function baseFontSize(): number {
  const root = parseFloat(getComputedStyle(document.documentElement).fontSize);
  return Number.isFinite(root) ? Math.round((13 / 18.24) * root) : 13;
}

export const fontSize = (base: number, zoom: number) => Math.min(MAX_FONT, Math.max(MIN_FONT, base + zoom));

/** The zoom after one step, or the same zoom when the size would leave its range. */
export function steppedZoom(base: number, zoom: number, step: number): number {
  const size = base + zoom + step;
  return size < MIN_FONT || size > MAX_FONT ? zoom : zoom + step;
}

function token(name: string, fallback: string): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  const parts = value.split(/\s+/).map(Number);
  return parts.length === 3 && parts.every(Number.isFinite) ? `rgb(${parts.join(", ")})` : fallback;
}

export function emulatorTheme(): ITheme {
  const background = token("--t-term-bg", "#141411");
  return {
    background,
    foreground: token("--t-term-fg", "#CBC8BB"),
    cursor: token("--t-accent", "#A9C99B"),
    cursorAccent: background,
    selectionBackground: token("--t-term-selection", "#3D4A34"),
    black: "#3A3025",
    red: "#C26952",
    green: "#8FA37E",
    yellow: "#D6A85E",
    blue: "#6F89AB",
    magenta: "#A9789C",
    cyan: "#6FA8A4",
    white: "#C9BFA8",
    brightBlack: "#5C5346",
    brightRed: "#D98A72",
    brightGreen: "#AABF98",
    brightYellow: "#E6C288",
    brightBlue: "#8FA6C4",
    brightMagenta: "#C295B6",
    brightCyan: "#8FC4C0",
    brightWhite: "#ECE3CE",
  };
}
