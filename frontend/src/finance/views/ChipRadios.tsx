// A row of chips of which one is chosen, as a radio group; and a row of colour swatches.
import { t } from "../../appearance/i18n";
import { RadioGroup } from "../../widgets/RadioGroup";

export function ChipRadios<T extends string>(props: {
  label: string;
  value: T;
  options: readonly { value: T; label: string }[];
  onChange(value: T): void;
  className?: string;
}) {
  const { label, value, options, onChange, className = "finance-seg" } = props;
  return (
    <RadioGroup
      as="span"
      className={className}
      label={label}
      options={options}
      value={options.find((option) => option.value === value)}
      onChange={(option) => onChange(option.value)}
      keyOf={(option) => option.value}
      optionClass="finance-chip"
    >
      {(option) => option.label}
    </RadioGroup>
  );
}

export function ColorSwatches<T extends string>({ value, colors, onChange }: { value: T; colors: readonly T[]; onChange(color: T): void }) {
  return (
    <RadioGroup
      as="span"
      className="finance-seg"
      label={t("finance:categories.color")}
      options={colors}
      value={value}
      onChange={onChange}
      optionClass={(color) => `finance-swatch tone-bg-${color}`}
      nameOf={(color) => t(`finance:categories.colors.${color}`)}
      titled
    />
  );
}
