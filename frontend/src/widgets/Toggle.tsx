import { useLayoutEffect, useRef } from "react";
import { classNames } from "./classNames";

interface Props {
  value: boolean;
  onChange: (value: boolean) => void;
  ariaLabel: string;
  disabled?: boolean;
}

export function Toggle({ value, onChange, ariaLabel, disabled }: Props) {
  const ref = useRef<HTMLButtonElement>(null);
  // A switch disabled while its change runs loses the focus; it takes it back when it
  // is enabled again, so that the keyboard can switch it once more.
  const hadFocus = useRef(false);
  useLayoutEffect(() => {
    if (disabled) return;
    if (hadFocus.current && (document.activeElement === document.body || document.activeElement === null)) ref.current?.focus();
    hadFocus.current = false;
  }, [disabled]);
  return (
    <button
      ref={ref}
      type="button"
      role="switch"
      aria-checked={value}
      aria-label={ariaLabel}
      disabled={disabled}
      className={classNames("toggle", value && "is-on")}
      onClick={() => {
        hadFocus.current = document.activeElement === ref.current;
        onChange(!value);
      }}
    >
      <span className="toggle__knob" />
    </button>
  );
}
