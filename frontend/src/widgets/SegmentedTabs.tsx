import { classNames } from "./classNames";
import { RadioGroup } from "./RadioGroup";

interface Option<T extends string> {
  value: T;
  label: string;
}

interface Props<T extends string> {
  value: T;
  onChange: (value: T) => void;
  options: readonly Option<T>[];
  variant?: "pill" | "container" | "underline";
  ariaLabel?: string;
}

export function SegmentedTabs<T extends string>({ value, onChange, options, variant = "pill", ariaLabel }: Props<T>) {
  const chosen = options.find((option) => option.value === value);
  return (
    <RadioGroup
      className={classNames("segmented", `segmented--${variant}`)}
      label={ariaLabel}
      options={options}
      value={chosen}
      onChange={(option) => onChange(option.value)}
      keyOf={(option) => option.value}
      optionClass="segmented__option"
    >
      {(option) => option.label}
    </RadioGroup>
  );
}
