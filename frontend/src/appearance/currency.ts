// The currency amounts are shown in, a preference of this device.
import { createCell, memberOf } from "../storage/cell";

export const CURRENCIES = [
  { code: "EUR", label: "Euro (€)" },
  { code: "USD", label: "US Dollar ($)" },
  { code: "GBP", label: "British Pound (£)" },
  { code: "CHF", label: "Swiss Franc (CHF)" },
  { code: "JPY", label: "Japanese Yen (¥)" },
  { code: "AUD", label: "Australian Dollar (A$)" },
  { code: "CAD", label: "Canadian Dollar (C$)" },
  { code: "SEK", label: "Swedish Krona (kr)" },
  { code: "NOK", label: "Norwegian Krone (kr)" },
] as const;

export type CurrencyCode = (typeof CURRENCIES)[number]["code"];

export const currencyCell = createCell<CurrencyCode>({
  key: "zintra.currency",
  defaultValue: "EUR",
  parse: memberOf(CURRENCIES.map((currency) => currency.code)),
});

export function setCurrency(code: CurrencyCode): void {
  currencyCell.write(code);
  window.dispatchEvent(new CustomEvent("zintra:currency-changed", { detail: code }));
}
