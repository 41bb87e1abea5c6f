// Amounts as the user reads and types them. The currency changes how a number looks, never its value.
import { formatNumber } from "../appearance/format";
import { currentLocale, localeTag } from "../appearance/i18n";
import { currencyCell, type CurrencyCode } from "../appearance/currency";

const SYMBOLS: Record<CurrencyCode, string> = {
  EUR: "€",
  USD: "$",
  GBP: "£",
  CHF: "CHF ",
  JPY: "¥",
  AUD: "A$",
  CAD: "C$",
  SEK: "kr ",
  NOK: "kr ",
};

export const displayCurrency = (): CurrencyCode => currencyCell.read();
export const currencySymbol = (currency: CurrencyCode = displayCurrency()) => SYMBOLS[currency];

const MINUS = "\u2212";

/**
 * An amount as the language writes money (where the symbol stands, which marks
 * group and split the digits), with this program's symbol for the currency.
 */
export function formatMoney(
  value: number,
  { decimals = 2, sign = false, currency = displayCurrency() }: { decimals?: number; sign?: boolean; currency?: CurrencyCode } = {},
): string {
  const parts = currencyParts(Math.abs(value), currency, decimals);
  const written = parts
    .map((part) => (part.type === "currency" ? SYMBOLS[currency].trim() : part.value))
    .join("")
    .replace(/[\u00a0\u202f]/g, " ")
    .trim();
  const prefix = value < 0 ? MINUS : sign ? "+" : "";
  return `${prefix}${written}`;
}

function currencyParts(value: number, currency: CurrencyCode, decimals: number): Intl.NumberFormatPart[] {
  try {
    return new Intl.NumberFormat(localeTag(currentLocale()), {
      style: "currency",
      currency,
      minimumFractionDigits: decimals,
      maximumFractionDigits: decimals,
    }).formatToParts(value);
  } catch {
    const digits = formatNumber(value, { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
    return [
      { type: "currency", value: SYMBOLS[currency] },
      { type: "integer", value: digits },
    ];
  }
}

/** The locale's own currency format, as the Today board shows amounts. */
export function formatCurrency(
  value: number,
  { decimals, currency = displayCurrency() }: { decimals?: number; currency?: CurrencyCode } = {},
): string {
  const fraction = decimals ?? (currency === "JPY" ? 0 : 2);
  try {
    return new Intl.NumberFormat(localeTag(currentLocale()), {
      style: "currency",
      currency,
      minimumFractionDigits: fraction,
      maximumFractionDigits: fraction,
    }).format(value);
  } catch {
    return `${SYMBOLS[currency]}${value.toFixed(fraction)}`;
  }
}

/** The symbol the finance forms put beside an amount field. */
export function inputSymbol(currency: CurrencyCode = displayCurrency()): string {
  const zero = formatCurrency(0, { currency });
  return zero.replace(/[\d\s.,\u00a0\u202f]/g, "") || "€";
}

/** A typed amount as a number: "1.234,56" and "1,234.56" both read, anything else 0 or more. */
export function parseAmount(text: string): number {
  let cleaned = text.trim();
  if (!cleaned) return 0;
  const hasBoth = cleaned.includes(".") && cleaned.includes(",");
  // With both marks the later one is the decimal point: "1.234,56" and "1,234.56" are the same amount.
  if (hasBoth && cleaned.lastIndexOf(".") > cleaned.lastIndexOf(",")) cleaned = cleaned.replace(/,/g, "");
  else if (hasBoth) cleaned = cleaned.replace(/\./g, "").replace(",", ".");
  else cleaned = cleaned.replace(",", ".");
  const value = Number.parseFloat(cleaned);
  return Number.isFinite(value) && value > 0 ? value : 0;
}
