// The handle beside the block under the pointer: a press opens the block's
// menu, a drag moves the block (or list item) to where the line shows.
import type { Editor } from "@tiptap/core";
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import { t } from "../../appearance/i18n";
import { moveUnit } from "./blockUnits";

const MIN_HIT = 28;
const HANDLE = 24;
const DRAG_START = 4;
const LIST_TAGS = new Set(["UL", "OL"]);

/** The elements of the drag units, in the order of `unitsOf`. */
function unitElements(editor: Editor): HTMLElement[] {
  return [...editor.view.dom.children].flatMap((child) => {
    const element = child as HTMLElement;
    return LIST_TAGS.has(element.tagName) ? ([...element.children] as HTMLElement[]) : [element];
  });
}

function widened(element: HTMLElement): { top: number; bottom: number; centre: number } {
  const box = element.getBoundingClientRect();
  const grow = Math.max(0, MIN_HIT - box.height) / 2;
  return { top: box.top - grow, bottom: box.bottom + grow, centre: (box.top + box.bottom) / 2 };
}

interface Handle {
  index: number;
  top: number;
  element: HTMLElement;
}

interface Props {
  editor: Editor;
  container: RefObject<HTMLElement | null>;
  onOpenMenu(element: HTMLElement, event: { clientX: number; clientY: number; preventDefault(): void; stopPropagation(): void }): void;
}

export function BlockHandle({ editor, container, onOpenMenu }: Props) {
  const [handle, setHandle] = useState<Handle | null>(null);
  const [dropTop, setDropTop] = useState<number | null>(null);
  const drag = useRef<{ sourceIndex: number; startY: number; moved: boolean } | null>(null);
  const swallowClick = useRef(false);

  useEffect(() => {
    const area = container.current;
    if (!area || !editor.isEditable) return;
    const onMove = (event: MouseEvent) => {
      if (drag.current) return;
      const origin = area.getBoundingClientRect();
      let best: Handle | null = null;
      let bestDistance = Infinity;
      unitElements(editor).forEach((element, index) => {
        const box = widened(element);
        if (event.clientY < box.top || event.clientY > box.bottom) return;
        const distance = Math.abs(box.centre - event.clientY);
        if (distance >= bestDistance) return;
        bestDistance = distance;
        const height = box.bottom - box.top;
        best = { index, element, top: box.top - origin.top + Math.max(0, height - HANDLE) / 2 };
      });
      setHandle(best);
    };
    const onLeave = () => {
      if (!drag.current) setHandle(null);
    };
    area.addEventListener("mousemove", onMove);
    area.addEventListener("mouseleave", onLeave);
    return () => {
      area.removeEventListener("mousemove", onMove);
      area.removeEventListener("mouseleave", onLeave);
    };
  }, [editor, container]);

  const dropIndexAt = (clientY: number) => {
    const units = unitElements(editor);
    const index = units.findIndex((element) => widened(element).centre > clientY);
    return index === -1 ? units.length : index;
  };

  const onPointerDown = (event: ReactPointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0 || !handle) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { sourceIndex: handle.index, startY: event.clientY, moved: false };
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLButtonElement>) => {
    const current = drag.current;
    if (!current) return;
    if (!current.moved && Math.abs(event.clientY - current.startY) < DRAG_START) return;
    current.moved = true;
    document.body.classList.add("is-dragging-block");
    const units = unitElements(editor);
    const index = dropIndexAt(event.clientY);
    const origin = container.current?.getBoundingClientRect().top ?? 0;
    const anchor = units[index] ?? units.at(-1);
    if (anchor) setDropTop((index < units.length ? anchor.getBoundingClientRect().top : anchor.getBoundingClientRect().bottom) - origin);
  };

  const finish = (event: ReactPointerEvent<HTMLButtonElement>, cancelled: boolean) => {
    const current = drag.current;
    drag.current = null;
    setDropTop(null);
    document.body.classList.remove("is-dragging-block");
    if (!current?.moved) return;
    swallowClick.current = true;
    if (cancelled) return;
    const moved = moveUnit(editor.getJSON(), current.sourceIndex, dropIndexAt(event.clientY));
    if (moved) editor.commands.setContent(moved, true);
    setHandle(null);
  };

  if (!handle || !editor.isEditable) return null;
  return (
    <>
      <button
        type="button"
        className="block-handle"
        style={{ top: handle.top }}
        aria-label={t("notes:blockeditor.moveOrEdit")}
        title={t("notes:blockeditor.moveOrEdit")}
        onMouseDown={(event) => event.preventDefault()}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={(event) => finish(event, false)}
        onPointerCancel={(event) => finish(event, true)}
        onClick={(event) => {
          if (swallowClick.current) {
            swallowClick.current = false;
            return;
          }
          onOpenMenu(handle.element, event);
        }}
      >
        ⋮⋮
      </button>
      {dropTop !== null && <div className="block-drop-line" style={{ top: dropTop }} />}
    </>
  );
}
