// A panel that floats above the page, can be dragged aside by its header and
// remembers where it was left.
import { useMemo, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { t } from "../appearance/i18n";
import { createCell } from "../storage/cell";
import { useEscape } from "./escape";
import { useFocusReturn } from "./focusReturn";
import { Icon } from "./icons";

export interface PanelOffset {
  x: number;
  y: number;
}

const ORIGIN: PanelOffset = { x: 0, y: 0 };
const KEEP_VISIBLE = 120;
const EDGE = 8;

export function parseOffset(text: string): PanelOffset | null {
  const value = JSON.parse(text) as Partial<PanelOffset> | null;
  return value && Number.isFinite(value.x) && Number.isFinite(value.y) ? { x: value.x!, y: value.y! } : null;
}

/** The offset clamped so that 120 pixels of the panel stay in the window. */
export function clampOffset(
  offset: PanelOffset,
  base: { left: number; top: number; width: number },
  win: { width: number; height: number },
): PanelOffset {
  const left = Math.min(win.width - KEEP_VISIBLE, Math.max(EDGE - base.width + KEEP_VISIBLE, base.left + offset.x));
  const top = Math.min(win.height - KEEP_VISIBLE, Math.max(EDGE, base.top + offset.y));
  return { x: left - base.left, y: top - base.top };
}

const INTERACTIVE = "button, a, input, textarea, select, [role='menu'], [contenteditable='true']";

interface Props {
  ariaLabel: string;
  storageKey: string;
  onClose: () => void;
  controls?: ReactNode;
  footer?: ReactNode;
  onKeyDown?: (event: KeyboardEvent<HTMLDivElement>) => void;
  testId?: string;
  children: ReactNode;
}

export function MovablePanel({ ariaLabel, storageKey, onClose, controls, footer, onKeyDown, testId, children }: Props) {
  const cell = useMemo(
    () => createCell<PanelOffset>({ key: storageKey, defaultValue: ORIGIN, parse: parseOffset, serialize: JSON.stringify }),
    [storageKey],
  );
  const [offset, setOffset] = useState<PanelOffset>(() => cell.read());
  const panelRef = useRef<HTMLDivElement>(null);
  const drag = useRef<{
    pointerX: number;
    pointerY: number;
    start: PanelOffset;
    base: { left: number; top: number; width: number };
  } | null>(null);
  useEscape(true, onClose);
  useFocusReturn(panelRef);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || (event.target as Element).closest(INTERACTIVE)) return;
    const box = panelRef.current!.getBoundingClientRect();
    drag.current = {
      pointerX: event.clientX,
      pointerY: event.clientY,
      start: offset,
      base: { left: box.left - offset.x, top: box.top - offset.y, width: box.width },
    };
    event.currentTarget.setPointerCapture(event.pointerId);
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current) return;
    const wanted = { x: current.start.x + event.clientX - current.pointerX, y: current.start.y + event.clientY - current.pointerY };
    setOffset(clampOffset(wanted, current.base, { width: window.innerWidth, height: window.innerHeight }));
  };
  const onPointerUp = () => {
    if (!drag.current) return;
    drag.current = null;
    setOffset((value) => {
      cell.write(value);
      return value;
    });
  };
  const reset = () => {
    setOffset(ORIGIN);
    cell.write(ORIGIN);
  };
  const moved = offset.x !== 0 || offset.y !== 0;

  return createPortal(
    <div
      className="scrim scrim--panel"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={panelRef}
        className="movable-panel"
        role="dialog"
        aria-modal="true"
        aria-label={ariaLabel}
        tabIndex={-1}
        data-testid={testId}
        style={{ transform: `translate(${offset.x}px, ${offset.y}px)` }}
        onKeyDown={onKeyDown}
      >
        <div
          className="movable-panel__header"
          data-region
          data-arrows="horizontal"
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
        >
          <span className="movable-panel__grip" aria-hidden="true">
            <Icon name="grip" size={14} />
          </span>
          <span className="movable-panel__spacer" />
          {controls}
          {moved && (
            <button type="button" className="panel-text-button" onClick={reset}>
              {t("tasks:panel.resetPosition")}
            </button>
          )}
          <button
            type="button"
            className="icon-button"
            aria-label={t("tasks:panel.close")}
            title={t("tasks:panel.close")}
            onClick={onClose}
          >
            <Icon name="close" size={16} />
          </button>
        </div>
        <div className="movable-panel__body">{children}</div>
        {footer && (
          <div className="movable-panel__footer" data-region>
            {footer}
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}
