// Shared form pieces: labelled fields and the plain inputs and buttons.
import type { ButtonHTMLAttributes, ComponentProps, ReactNode } from "react";
import { t } from "../appearance/i18n";
import { classNames } from "./classNames";
import { RadioGroup } from "./RadioGroup";

export function Field({
  label,
  hint,
  warn,
  children,
}: {
  label: string;
  hint?: ReactNode;
  /** Shows the hint as a warning about the value. */
  warn?: boolean;
  children: ReactNode;
}) {
  return (
    <label className="field">
      <span className="field__label">{label}</span>
      {children}
      {hint && <span className={classNames("field__hint", warn && "field__hint--warn")}>{hint}</span>}
    </label>
  );
}

/** A named row of choices: the caption over a radio group that reads the same name out. */
export function ChoiceField<T>(props: ComponentProps<typeof RadioGroup<T>> & { label: string }) {
  return (
    <div className="field">
      <span className="field__label">{props.label}</span>
      <RadioGroup<T> {...props} />
    </div>
  );
}

interface InputProps<T> {
  value: T;
  onChange: (value: T) => void;
  placeholder?: string;
  autoFocus?: boolean;
  testId?: string;
}

/** A one-line text field; `type` "email" asks for an address. */
export function TextInput({
  value,
  onChange,
  placeholder,
  autoFocus,
  testId,
  type = "text",
}: InputProps<string> & { type?: "text" | "email" }) {
  return (
    <input
      className="input"
      type={type}
      value={value}
      placeholder={placeholder}
      autoFocus={autoFocus}
      autoComplete="off"
      spellCheck={false}
      data-testid={testId}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

/** A password field that never offers the browser's saved passwords. */
export function PasswordInput({ value, onChange, placeholder, autoFocus, testId }: InputProps<string>) {
  return (
    <input
      className="input"
      type="password"
      value={value}
      placeholder={placeholder}
      autoFocus={autoFocus}
      autoComplete="new-password"
      data-testid={testId}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export function TextArea({ value, onChange, placeholder, autoFocus }: InputProps<string>) {
  return (
    <textarea
      className="input textarea"
      rows={4}
      value={value}
      placeholder={placeholder}
      autoFocus={autoFocus}
      autoComplete="off"
      spellCheck={false}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

/** A number field; emptying it reports the empty text so callers can tell "no value" from zero. */
export function NumberInput({ value, onChange, placeholder, autoFocus }: InputProps<string>) {
  return (
    <input
      className="input"
      type="number"
      step={0.01}
      value={value}
      placeholder={placeholder}
      autoFocus={autoFocus}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

export function DateInput({ value, onChange, autoFocus }: InputProps<string>) {
  return <input className="input" type="date" value={value} autoFocus={autoFocus} onChange={(e) => onChange(e.target.value)} />;
}

export function TimeInput({ value, onChange, autoFocus }: InputProps<string>) {
  return <input className="input" type="time" value={value} autoFocus={autoFocus} onChange={(e) => onChange(e.target.value)} />;
}

type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & { children: ReactNode };

export const PrimaryButton = ({ className, ...rest }: ButtonProps) => (
  <button type="button" className={classNames("button button--primary", className)} {...rest} />
);
export const GhostButton = ({ className, ...rest }: ButtonProps) => (
  <button type="button" className={classNames("button button--ghost", className)} {...rest} />
);
export const DangerButton = ({ className, ...rest }: ButtonProps) => (
  <button type="button" className={classNames("button button--danger", className)} {...rest} />
);

export function PillButton({
  variant = "primary",
  active,
  className,
  ...rest
}: ButtonProps & { variant?: "primary" | "filled" | "mono"; active?: boolean }) {
  return (
    <button type="button" className={classNames("pill-button", `pill-button--${variant}`, active && "is-active", className)} {...rest} />
  );
}

interface FooterProps {
  isEditing: boolean;
  canSave: boolean;
  onCancel: () => void;
  onSave: () => void;
  onDelete?: () => void;
  saveLabel?: string;
}

export function SheetFooter({ isEditing, canSave, onCancel, onSave, onDelete, saveLabel }: FooterProps) {
  return (
    <div className="sheet-footer">
      {isEditing && onDelete && (
        <button type="button" className="button button--danger-ghost sheet-footer__delete" onClick={onDelete}>
          {t("common:sheet.delete")}
        </button>
      )}
      <button type="button" className="button" onClick={onCancel}>
        {t("common:sheet.cancel")}
      </button>
      <button type="button" className="button button--primary" disabled={!canSave} onClick={onSave}>
        {saveLabel ?? (isEditing ? t("common:sheet.save") : t("common:sheet.add"))}
      </button>
    </div>
  );
}
