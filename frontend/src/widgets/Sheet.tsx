import type { ReactNode } from "react";
import { t } from "../appearance/i18n";
import { Dialog } from "./Dialog";
import { classNames } from "./classNames";

interface Props {
  open: boolean;
  onClose: () => void;
  title: string;
  kicker?: string;
  icon?: ReactNode;
  subtitle?: string;
  children: ReactNode;
  footer?: ReactNode;
  headerAction?: ReactNode;
  width?: number;
  variant?: "drawer" | "modal";
}

export function Sheet({
  open,
  onClose,
  title,
  kicker,
  icon,
  subtitle,
  children,
  footer,
  headerAction,
  width = 440,
  variant = "drawer",
}: Props) {
  if (!open) return null;
  return (
    <Dialog
      label={title}
      onClose={onClose}
      placement={variant === "drawer" ? "right" : "center"}
      className={classNames("sheet", `sheet--${variant}`)}
      style={{ width }}
    >
      <header className="sheet__header">
        {icon && <span className="sheet__icon">{icon}</span>}
        <div className="sheet__titles">
          {kicker && <div className="eyebrow">{kicker}</div>}
          <h2 className="sheet__title">{title}</h2>
          {subtitle && <div className="sheet__subtitle">{subtitle}</div>}
        </div>
        {headerAction}
        <button type="button" className="sheet__close" aria-label={t("common:primitives.close")} onClick={onClose}>
          ×
        </button>
      </header>
      <div className="sheet__body">{children}</div>
      {footer && <footer className="sheet__footer">{footer}</footer>}
    </Dialog>
  );
}
