// The small pieces the check-ins page and the organization settings share.
import type { ButtonHTMLAttributes, ReactNode } from "react";
import { Dialog } from "../widgets/Dialog";
import { classNames } from "../widgets/classNames";
import { statusLook } from "./format";
import type { Company } from "./records";
import { avatarTone, initials } from "./people";
import "./companies.css";

export { Field } from "../widgets/forms";

/** The class of the plain text fields inside these views. */
export const INPUT_CLASS = "input";

export function StatusBadge({ status }: { status: string }) {
  const look = statusLook(status);
  return (
    <span className={classNames("checkin-badge", `checkin-tone-${look.text}`)} data-status={status}>
      <span className={classNames("checkin-badge__dot", `checkin-dot-${look.dot}`)} aria-hidden="true" />
      {look.label}
    </span>
  );
}

export function PersonAvatar({ name, size = 34 }: { name: string; size?: number }) {
  return (
    <span
      className={classNames("person-avatar", `person-avatar--${avatarTone(name)}`)}
      style={{ width: size, height: size, fontSize: Math.round(size * 0.36) }}
      aria-hidden="true"
    >
      {initials(name)}
    </span>
  );
}

export function FilterPill({
  active,
  onClick,
  tone = "sage",
  children,
}: {
  active: boolean;
  onClick: () => void;
  tone?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={classNames("filter-pill", `filter-pill--${tone}`, active && "is-active")}
      aria-pressed={active}
      onClick={onClick}
    >
      <span className={classNames("filter-pill__dot", `checkin-dot-${tone}`)} aria-hidden="true" />
      {children}
    </button>
  );
}

type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement> & { children: ReactNode };

export const PrimaryButton = ({ tone = "ink", className, type = "button", ...rest }: ButtonProps & { tone?: "ink" | "sage" }) => (
  <button type={type} className={classNames("button button--primary", tone === "sage" && "button--sage", className)} {...rest} />
);

export const SecondaryButton = ({ className, type = "button", ...rest }: ButtonProps) => (
  <button type={type} className={classNames("button button--ghost", className)} {...rest} />
);

export function CheckinsModal({
  title,
  eyebrow,
  onClose,
  footer,
  width = 440,
  children,
}: {
  title: ReactNode;
  eyebrow?: ReactNode;
  onClose: () => void;
  footer?: ReactNode;
  width?: number;
  children: ReactNode;
}) {
  return (
    <Dialog label={typeof title === "string" ? title : ""} onClose={onClose} className="checkins-modal" style={{ maxWidth: width }}>
      {eyebrow && <div className="eyebrow checkins-modal__eyebrow">{eyebrow}</div>}
      <h2 className="checkins-modal__title">{title}</h2>
      <div className="checkins-modal__body">{children}</div>
      {footer && <div className="checkins-modal__footer">{footer}</div>}
    </Dialog>
  );
}

/** Which of the user's companies a view shows. */
export function CompanySelect({
  companies,
  value,
  onChange,
  label,
}: {
  companies: readonly Company[];
  value: string;
  onChange: (companyId: string) => void;
  label: string;
}) {
  return (
    <select className="input select-native" aria-label={label} value={value} onChange={(event) => onChange(event.target.value)}>
      {companies.map((company) => (
        <option key={company.id} value={company.id}>
          {company.name}
        </option>
      ))}
    </select>
  );
}
