// A property chip of the task form: a small button that opens its popover.
import { useRef, useState, type ReactNode } from "react";
import { classNames } from "../../../widgets/classNames";
import { PopoverDialog } from "../../../widgets/PopoverDialog";

interface Props {
  label: ReactNode;
  ariaLabel: string;
  width: number;
  icon?: ReactNode;
  tone?: string;
  testId?: string;
  /** The popover's content; `close` closes it. */
  children: (close: () => void) => ReactNode;
}

export function ChipPopover({ label, ariaLabel, width, icon, tone, testId, children }: Props) {
  const triggerRef = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  const close = () => setOpen(false);
  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className={classNames("prop-chip", open && "is-open", tone && `prop-chip--${tone}`)}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-label={ariaLabel}
        data-testid={testId}
        onClick={() => setOpen((value) => !value)}
      >
        {icon}
        <span className="prop-chip__label">{label}</span>
      </button>
      <PopoverDialog
        open={open}
        anchorRef={triggerRef}
        onClose={close}
        label={ariaLabel}
        className="prop-popover"
        width={Math.min(width, window.innerWidth - 16)}
        dismiss={{ ignoreSelector: ".select__list, .context-menu" }}
        testId={testId && `${testId}-popover`}
      >
        {children(close)}
      </PopoverDialog>
    </>
  );
}

/** A column of choices inside a chip's popover, one of them current. */
export function ChoiceList<T extends string>({
  value,
  options,
  onChoose,
}: {
  value: T | null;
  options: readonly { value: T; label: string; icon?: ReactNode }[];
  onChoose: (value: T) => void;
}) {
  return (
    <div className="choice-list" role="listbox" data-arrows="vertical">
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          role="option"
          aria-selected={option.value === value}
          className={classNames("choice-list__item", option.value === value && "is-selected")}
          onClick={() => onChoose(option.value)}
        >
          {option.icon}
          <span>{option.label}</span>
          {option.value === value && <span className="choice-list__check">✓</span>}
        </button>
      ))}
    </div>
  );
}
