// A small menu that opens upwards from the composer: each option with its hint.
import { useRef, useState } from "react";
import { useDismiss } from "../../widgets/dismiss";
import { classNames } from "../../widgets/classNames";

export interface MenuOption<T extends string> {
  value: T;
  label: string;
  hint: string;
  disabled?: boolean;
}

export function ComposerMenu<T extends string>({
  label,
  shortLabel,
  value,
  options,
  highlighted,
  testId,
  onChoose,
}: {
  label: string;
  shortLabel: string;
  /** The chosen option of a choice menu; none for a menu of actions. */
  value?: T;
  options: MenuOption<T>[];
  highlighted?: boolean;
  testId: string;
  onChoose(value: T): void;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useDismiss([box], open, () => setOpen(false));
  return (
    <div className="composer-menu" ref={box}>
      <button
        type="button"
        className={classNames("composer-menu__button", highlighted && "is-highlighted")}
        data-testid={testId}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={label}
        onClick={() => setOpen(!open)}
      >
        {shortLabel}
      </button>
      {open && (
        <div className="composer-menu__list" role="menu" aria-label={label}>
          {options.map((option) => (
            <button
              key={option.value}
              type="button"
              role={value === undefined ? "menuitem" : "menuitemradio"}
              aria-checked={value === undefined ? undefined : option.value === value}
              disabled={option.disabled}
              className="composer-menu__option"
              data-value={option.value}
              onClick={() => {
                setOpen(false);
                onChoose(option.value);
              }}
            >
              <span className="composer-menu__label">{option.label}</span>
              <span className="composer-menu__hint">{option.hint}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
