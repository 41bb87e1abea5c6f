import { createPortal } from "react-dom";
import type { CSSProperties, ReactNode } from "react";
import { classNames } from "./classNames";
import { useEscape } from "./escape";

interface Props {
  label: string;
  onClose: () => void;
  className?: string;
  style?: CSSProperties;
  placement?: "center" | "top" | "right";
  children: ReactNode;
}

/** A scrim with a dialog on it; pressing the scrim or Escape closes it. */
export function Dialog({ label, onClose, className, style, placement = "center", children }: Props) {
  useEscape(true, onClose);
  return createPortal(
    <div
      className={classNames("scrim", `scrim--${placement}`)}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-modal="true" aria-label={label} className={classNames("dialog", className)} style={style}>
        {children}
      </div>
    </div>,
    document.body,
  );
}
