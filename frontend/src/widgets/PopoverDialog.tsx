// A dialog anchored to the button that opens it, or to a box of the window that no
// element holds (a spot in a text): placed under it (above it when there is no
// room), closed by Escape or a press outside both.
import { useRef, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { classNames } from "./classNames";
import { useDismiss, type DismissOptions } from "./dismiss";
import { useFocusReturn } from "./focusReturn";
import { usePopoverPosition, type Rect, type SizeRule } from "./popover";

type Anchor = { anchorRef: RefObject<HTMLElement | null>; anchorBox?: never } | { anchorBox: Rect; anchorRef?: never };

type Props = Anchor & {
  open: boolean;
  onClose(): void;
  label: string;
  className?: string;
  width: number;
  align?: "left" | "right";
  rule?: SizeRule;
  /** Drawn on the document's body, outside any clipping ancestor; off keeps it in place in the tab order. */
  portal?: boolean;
  /** Takes the focus in while open and gives it back on closing. */
  takesFocus?: boolean;
  dismiss?: DismissOptions;
  /** The arrow keys' direction between its controls (see keyboardNavigation). */
  arrows?: "vertical" | "horizontal";
  testId?: string;
  children: ReactNode;
};

export function PopoverDialog({
  open,
  anchorRef,
  anchorBox,
  onClose,
  label,
  className,
  width,
  align,
  rule,
  portal = true,
  takesFocus = true,
  dismiss,
  arrows,
  testId,
  children,
}: Props) {
  const ref = useRef<HTMLDivElement>(null);
  useDismiss(anchorRef ? [anchorRef, ref] : [ref], open, onClose, dismiss);
  useFocusReturn(ref, open && takesFocus);
  const style = usePopoverPosition(open, anchorRef ?? anchorBox, ref, { width, align, rule });
  if (!open) return null;
  const dialog = (
    <div
      ref={ref}
      className={classNames("popover", className)}
      style={style}
      role="dialog"
      aria-label={label}
      data-arrows={arrows}
      data-testid={testId}
    >
      {children}
    </div>
  );
  return portal ? createPortal(dialog, document.body) : dialog;
}
