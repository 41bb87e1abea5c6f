// The fixed choices of the look: neutral palettes, colour themes and text sizes.

export interface Swatches {
  dark: readonly [string, string, string];
  light: readonly [string, string, string];
}

export const PALETTES = [
  { id: "original", name: "Original", dark: ["#0d0d0b", "#1a1915", "#141411"], light: ["#efebe0", "#fbf9f1", "#f8f6ec"] },
  { id: "deep", name: "Deep", dark: ["#141310", "#232019", "#1b1914"], light: ["#eee9dd", "#fcf9f2", "#f8f4eb"] },
  { id: "charcoal", name: "Charcoal", dark: ["#1b1914", "#2b2820", "#232019"], light: ["#ece9e1", "#fbf9f5", "#f7f5ef"] },
  { id: "graphite", name: "Graphite", dark: ["#232019", "#363128", "#2c2820"], light: ["#eae8e2", "#faf9f6", "#f6f5f0"] },
  { id: "warm-slate", name: "Warm slate", dark: ["#2b2720", "#403a30", "#34302a"], light: ["#ebe8e1", "#fbf9f6", "#f7f4ef"] },
  { id: "grey", name: "Grey", dark: ["#1a1a1a", "#2b2b2b", "#222222"], light: ["#ededed", "#fcfcfc", "#f8f8f8"] },
  { id: "honey", name: "Honey", dark: ["#1c1a14", "#2d2820", "#24211a"], light: ["#f2ecdc", "#fefbf3", "#faf6eb"] },
  { id: "clay", name: "Clay", dark: ["#1e1814", "#302620", "#261f19"], light: ["#f2eae2", "#fefaf6", "#faf5f0"] },
  { id: "steel", name: "Steel", dark: ["#16181d", "#272b34", "#1e2028"], light: ["#e7ecf3", "#fbfdff", "#f6f9fc"] },
  { id: "orchid", name: "Orchid", dark: ["#1a171e", "#2b2633", "#221e27"], light: ["#eee9f5", "#fdfbff", "#f9f6fc"] },
  { id: "eucalyptus", name: "Eucalyptus", dark: ["#141a19", "#232c2a", "#1b2221"], light: ["#e5f0ed", "#fafefd", "#f5faf9"] },
] as const satisfies readonly ({ id: string; name: string } & Swatches)[];

export type PaletteId = (typeof PALETTES)[number]["id"];
export const PALETTE_IDS = PALETTES.map((palette) => palette.id) as PaletteId[];

export const COLOUR_THEMES = [
  {
    id: "sage",
    name: "Sage",
    description: "Warm paper under a green accent.",
    light: ["#efebe0", "#fbf9f1", "#7fa463"],
    dark: ["#0d0d0b", "#1a1915", "#a9c99b"],
  },
  {
    id: "ochre",
    name: "Ochre",
    description: "A deeper paper canvas under gold.",
    light: ["#ece6d9", "#fdfbf5", "#b5821a"],
    dark: ["#1a1712", "#26221a", "#d6a84a"],
  },
] as const satisfies readonly ({ id: string; name: string; description: string } & Swatches)[];

export type ColourThemeId = (typeof COLOUR_THEMES)[number]["id"];
export const COLOUR_THEME_IDS = COLOUR_THEMES.map((theme) => theme.id) as ColourThemeId[];

export const UI_SCALES = [
  { id: "small", label: "Small", percent: 100 },
  { id: "medium", label: "Medium", percent: 114 },
  { id: "large", label: "Large", percent: 128 },
  { id: "xlarge", label: "X-Large", percent: 142 },
] as const;

export type UiScale = (typeof UI_SCALES)[number]["id"];
export const UI_SCALE_IDS = UI_SCALES.map((scale) => scale.id) as UiScale[];

export type Theme = "light" | "dark";
export type ThemeMode = "manual" | "auto";
export interface ThemeSchedule {
  lightAt: number;
  darkAt: number;
}
