// A row of buttons of which one is chosen: a radio group the arrow keys walk.
import type { Key, ReactNode } from "react";
import { classNames } from "./classNames";

interface Props<T> {
  options: readonly T[];
  value: NoInfer<T> | undefined;
  onChange(option: NoInfer<T>): void;
  /** The group's name, read out before its options. */
  label?: string;
  className?: string;
  /** The classes of each option's button; the chosen one also wears `chosenClass`. */
  optionClass?: string | ((option: NoInfer<T>) => string);
  chosenClass?: string;
  /** An option's name, for a button whose drawing has no text; `titled` shows it on hover too. */
  nameOf?(option: NoInfer<T>): string;
  titled?: boolean;
  keyOf?(option: NoInfer<T>): Key;
  /** Off where the row sits among controls that take the arrow keys themselves. */
  arrows?: boolean;
  as?: "div" | "span";
  children?(option: NoInfer<T>): ReactNode;
}

export function RadioGroup<T>({
  options,
  value,
  onChange,
  label,
  className,
  optionClass,
  chosenClass = "is-active",
  nameOf,
  titled,
  keyOf = String,
  arrows = true,
  as: Element = "div",
  children,
}: Props<T>) {
  return (
    <Element className={className} role="radiogroup" aria-label={label} data-arrows={arrows ? "horizontal" : undefined}>
      {options.map((option) => {
        const chosen = option === value;
        const name = nameOf?.(option);
        return (
          <button
            key={keyOf(option)}
            type="button"
            role="radio"
            aria-checked={chosen}
            aria-label={name}
            title={titled ? name : undefined}
            className={classNames(typeof optionClass === "function" ? optionClass(option) : optionClass, chosen && chosenClass)}
            onClick={() => onChange(option)}
          >
            {children?.(option)}
          </button>
        );
      })}
    </Element>
  );
}
