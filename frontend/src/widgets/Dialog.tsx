import { createPortal } from "react-dom";
import { useRef, type CSSProperties, type ReactNode } from "react";
import { classNames } from "./classNames";
import { useEscape } from "./escape";
import { useFocusReturn } from "./focusReturn";

interface Props {
  [data: `data-${string}`]: string | undefined;
  label: string;
  onClose: () => void;
  className?: string;
  style?: CSSProperties;
  placement?: "center" | "top" | "right";
  /** Off for a dialog that only its own buttons or Escape may close. */
  closesOnScrim?: boolean;
  children: ReactNode;
}

/** A scrim with a dialog on it; pressing the scrim or Escape closes it. */
export function Dialog({ label, onClose, className, style, placement = "center", closesOnScrim = true, children, ...data }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useEscape(true, onClose);
  useFocusReturn(ref);
  return createPortal(
    <div
      className={classNames("scrim", `scrim--${placement}`)}
      onMouseDown={(event) => {
        if (closesOnScrim && event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        className={classNames("dialog", className)}
        style={style}
        tabIndex={-1}
        {...data}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
