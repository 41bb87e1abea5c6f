// Money is rounded on whole cents, ties away from zero, so that −0.125 and
// +0.125 round alike. A computed share such as 0.29 / 2 is 0.14499… in binary
// although it is an exact half cent; the value in cents is snapped to a
// millionth of a cent first, so such a tie rounds as written.
const NOISE_DIGITS = 6;

/** The amount rounded to whole cents, half a cent away from zero. */
export function roundCents(value: number): number {
  if (!Number.isFinite(value)) return value;
  const cents = Number((Math.abs(value) * 100).toFixed(NOISE_DIGITS));
  const rounded = Math.round(cents) / 100;
  return value < 0 && rounded !== 0 ? -rounded : rounded;
}
