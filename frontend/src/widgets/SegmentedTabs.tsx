import { classNames } from "./classNames";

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
  return (
    <div className={classNames("segmented", `segmented--${variant}`)} role="radiogroup" aria-label={ariaLabel} data-arrows="horizontal">
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          role="radio"
          aria-checked={option.value === value}
          className={classNames("segmented__option", option.value === value && "is-active")}
          onClick={() => onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
