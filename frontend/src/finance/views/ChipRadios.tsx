// A row of chips of which one is chosen, as a radio group; and a row of colour swatches.
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";

export function ChipRadios<T extends string>(props: {
  label: string;
  value: T;
  options: readonly { value: T; label: string }[];
  onChange(value: T): void;
  className?: string;
}) {
  const { label, value, options, onChange, className = "finance-seg" } = props;
  return (
    <span className={className} role="radiogroup" aria-label={label} data-arrows="horizontal">
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          role="radio"
          aria-checked={value === option.value}
          className={classNames("finance-chip", value === option.value && "is-active")}
          onClick={() => onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </span>
  );
}

export function ColorSwatches<T extends string>({ value, colors, onChange }: { value: T; colors: readonly T[]; onChange(color: T): void }) {
  return (
    <span className="finance-seg" role="radiogroup" aria-label={t("finance:categories.color")} data-arrows="horizontal">
      {colors.map((color) => (
        <button
          key={color}
          type="button"
          role="radio"
          aria-checked={value === color}
          aria-label={t(`finance:categories.colors.${color}`)}
          title={t(`finance:categories.colors.${color}`)}
          className={classNames("finance-swatch", `tone-bg-${color}`, value === color && "is-active")}
          onClick={() => onChange(color)}
        />
      ))}
    </span>
  );
}
