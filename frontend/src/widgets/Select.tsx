import { useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { t } from "../appearance/i18n";
import { Icon } from "./icons";
import { classNames } from "./classNames";
import { useDismiss } from "./dismiss";
import { useEscape } from "./escape";
import { useFocusReturn } from "./focusReturn";
import { usePopoverPosition } from "./popover";

export interface SelectOption<T extends string> {
  value: T;
  label: string;
  swatch?: string;
  onEdit?: () => void;
}

interface Props<T extends string> {
  value: T | null;
  onChange: (value: T) => void;
  options: readonly SelectOption<T>[];
  inlineLabel?: string;
  placeholder?: string;
  seamless?: boolean;
  icon?: ReactNode;
  onCreateOption?: (label: string) => void;
  createLabel?: string;
}

export function Select<T extends string>({
  value,
  onChange,
  options,
  inlineLabel,
  placeholder,
  seamless,
  icon,
  onCreateOption,
  createLabel,
}: Props<T>) {
  const triggerRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState<string | null>(null);
  const close = () => {
    setOpen(false);
    setCreating(null);
  };
  useDismiss([triggerRef, listRef], open, close, { escape: creating === null });
  useEscape(open && creating !== null, () => setCreating(null));
  const style = usePopoverPosition(open, triggerRef, listRef, { width: 180, align: "right", rule: "trigger" });
  useFocusReturn(listRef, open);
  const selected = options.find((option) => option.value === value);
  const create = () => {
    const label = creating?.trim();
    if (!label || !onCreateOption) return;
    onCreateOption(label);
    close();
  };
  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className={classNames("select", seamless && "select--seamless")}
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
        onKeyDown={(event) => {
          // Arrows move between controls; Alt+Down or F4 open the list, as in desktop programs.
          if ((event.altKey && event.key === "ArrowDown") || event.key === "F4") {
            event.preventDefault();
            setOpen(true);
          }
        }}
      >
        {inlineLabel && <span className="select__inline-label">{inlineLabel}</span>}
        {selected?.swatch ? <span className="select__swatch" style={{ background: selected.swatch }} /> : icon}
        <span className={classNames("select__value", !selected && "is-placeholder")}>
          {selected?.label ?? placeholder ?? t("common:select.select")}
        </span>
        <Icon name="chevron" size={13} />
      </button>
      {open &&
        createPortal(
          <div ref={listRef} className="popover select__list" style={style} role="listbox" data-arrows="vertical">
            {options.map((option) => (
              <div
                key={option.value}
                className={classNames("select__option", option.value === value && "is-selected")}
                data-arrows="horizontal"
              >
                <button
                  type="button"
                  className="select__choose"
                  role="option"
                  aria-selected={option.value === value}
                  onClick={() => {
                    onChange(option.value);
                    close();
                  }}
                >
                  {option.swatch && <span className="select__swatch" style={{ background: option.swatch }} />}
                  <span className="select__option-label">{option.label}</span>
                  {option.value === value && <span className="select__check">✓</span>}
                </button>
                {option.onEdit && (
                  <button
                    type="button"
                    className="select__edit"
                    aria-label={t("common:select.edit")}
                    onClick={() => {
                      close();
                      option.onEdit!();
                    }}
                  >
                    ✎
                  </button>
                )}
              </div>
            ))}
            {onCreateOption &&
              (creating === null ? (
                <button type="button" className="select__create" onClick={() => setCreating("")}>
                  + {createLabel ?? t("common:select.add")}
                </button>
              ) : (
                <div className="select__create-row">
                  <input
                    className="input"
                    autoFocus
                    placeholder={t("common:select.new")}
                    value={creating}
                    onChange={(event) => setCreating(event.target.value)}
                    onKeyDown={(event) => {
                      if (event.key === "Enter") create();
                    }}
                  />
                  <button type="button" className="button button--primary" onClick={create}>
                    {t("common:select.addButton")}
                  </button>
                </div>
              ))}
          </div>,
          document.body,
        )}
    </>
  );
}
