// The arithmetic of the balance chart: its window over the days, the value scale and the axis.
export interface Preset {
  label: string;
  ws: number;
  we: number;
}

export const DEFAULT_PRESETS: Preset[] = [
  { label: "1W", ws: -3, we: 4 },
  { label: "2W", ws: -7, we: 7 },
  { label: "1M", ws: -15, we: 16 },
  { label: "3M", ws: -45, we: 46 },
  { label: "All", ws: -Infinity, we: Infinity },
];

export interface Domain {
  start: number;
  end: number;
}

export function domainOf(todayIndex: number, pointCount: number): Domain {
  const start = -todayIndex;
  return { start, end: Math.max(start + 2, pointCount - 1 - todayIndex) };
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** A preset's window, held inside the domain. */
export function presetWindow(preset: Preset, domain: Domain): [number, number] {
  return [clamp(preset.ws, domain.start, domain.end - 2), clamp(preset.we, domain.start + 2, domain.end)];
}

/** A window kept inside a domain that changed, at least two days wide. */
export function clampWindow([ws, we]: [number, number], domain: Domain): [number, number] {
  const start = clamp(ws, domain.start, domain.end - 2);
  return [start, clamp(we, start + 2, domain.end)];
}

/** A window of `span` days centred on `offset`, shifted back inside the domain. */
export function centredWindow(offset: number, span: number, domain: Domain): [number, number] {
  const width = Math.max(2, Math.min(span, domain.end - domain.start));
  let ws = Math.round(offset - width / 2);
  ws = clamp(ws, domain.start, domain.end - width);
  return [ws, ws + width];
}

export const easeInOutCubic = (t: number) => (t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) ** 3 / 2);

/** The value range drawn for the visible balances: widened when flat, then by 12 percent each side. */
export function valueRange(values: readonly number[]): [number, number] {
  if (values.length === 0) return [-1, 1];
  let low = Math.min(...values);
  let high = Math.max(...values);
  if (low === high) {
    low -= 1;
    high += 1;
  }
  const pad = (high - low) * 0.12;
  return [low - pad, high + pad];
}

/** About four round grid values (steps of 1, 2, 5 or 10 times a power of ten). */
export function gridValues([low, high]: [number, number]): number[] {
  const raw = (high - low) / 4;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * power).find((candidate) => candidate >= raw) ?? 10 * power;
  const values: number[] = [];
  for (let value = Math.ceil(low / step) * step; value <= high; value += step) values.push(Math.round(value * 1e6) / 1e6);
  return values;
}

/** The grid label's number: a "k" form from 1,000 on. */
export function compactAmount(value: number): string {
  const sign = value < 0 ? "\u2212" : "";
  const magnitude = Math.abs(value);
  if (magnitude < 1000) return `${sign}${Math.round(magnitude)}`;
  const thousands = magnitude / 1000;
  return `${sign}${thousands < 100 ? thousands.toFixed(1).replace(/\.0$/, "") : Math.round(thousands)}k`;
}

export function tickStep(span: number): number {
  if (span <= 8) return 1;
  if (span <= 16) return 2;
  if (span <= 34) return 5;
  if (span <= 70) return 7;
  if (span <= 130) return 14;
  return 30;
}

/** Tick offsets of the window; today's own tick crowds out the ones too close to it. */
export function tickOffsets(ws: number, we: number): number[] {
  const step = tickStep(we - ws);
  const ticks: number[] = [];
  for (let offset = Math.ceil(ws / step) * step; offset <= we; offset += step) {
    if (offset !== 0 && ws <= 0 && we >= 0 && Math.abs(offset) < 0.75 * step) continue;
    ticks.push(offset);
  }
  if (ws <= 0 && we >= 0 && !ticks.includes(0)) ticks.push(0);
  return ticks.sort((a, b) => a - b);
}

export type BrushGrip = "move" | "start" | "end";

/** The window after dragging the brush by `days`: the box keeps its width, an edge stops two days short of the other. */
export function brushWindow(grip: BrushGrip, [ws, we]: [number, number], days: number, domain: Domain): [number, number] {
  const shift = Math.round(days);
  if (grip === "start") return [clamp(ws + shift, domain.start, we - 2), we];
  if (grip === "end") return [ws, clamp(we + shift, ws + 2, domain.end)];
  const start = clamp(ws + shift, domain.start, domain.end - (we - ws));
  return [start, start + (we - ws)];
}
