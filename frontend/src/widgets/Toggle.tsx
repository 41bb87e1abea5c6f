import { classNames } from "./classNames";

interface Props {
  value: boolean;
  onChange: (value: boolean) => void;
  ariaLabel: string;
  disabled?: boolean;
}

export function Toggle({ value, onChange, ariaLabel, disabled }: Props) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={value}
      aria-label={ariaLabel}
      disabled={disabled}
      className={classNames("toggle", value && "is-on")}
      onClick={() => onChange(!value)}
    >
      <span className="toggle__knob" />
    </button>
  );
}
