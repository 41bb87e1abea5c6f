// The time grid's pointer gestures: creating a block on empty time, moving and
// stretching blocks, moving pins and cards; a press that became a drag swallows its click.
import { useRef, type PointerEvent as ReactPointerEvent } from "react";
import { t } from "../../appearance/i18n";
import { daysBetween } from "../../tasks/calendarDays";
import { timeText } from "../../tasks/schedule";
import { displayDateOf, type Task } from "../../tasks/taskRecord";
import { moveTaskTo, taskSpan } from "../timeBlocks";
import { DAY_MINUTES } from "../zoneRules";
import {
  clampDay,
  CLICK_LENGTH,
  columnAt,
  CREATE_THRESHOLD,
  minuteAt,
  MOVE_THRESHOLD,
  SHORTEST,
  snapDown,
  snapNear,
  type GridActions,
  type PlacedBlock,
  type Preview,
} from "./timeGridModel";

export function useGridPointer(variant: "day" | "week", actions: GridActions, setPreview: (preview: Preview) => void) {
  const suppressClick = useRef(false);
  /** How far the pointer went: in the week a block may change day, so sideways counts too. */
  const travelled = (moved: PointerEvent, startX: number, startY: number) =>
    variant === "week" ? Math.max(Math.abs(moved.clientX - startX), Math.abs(moved.clientY - startY)) : Math.abs(moved.clientY - startY);

  // Creating on empty time.
  const pressEmpty = (event: ReactPointerEvent<HTMLDivElement>, date: string) => {
    if (event.button !== 0 || (event.target as HTMLElement).closest(".cal-block, .cal-pin")) return;
    const column = event.currentTarget;
    const pressed = snapDown(minuteAt(column, event.clientY));
    const startY = event.clientY;
    let dragging = false;
    const rangeTo = (clientY: number) => {
      const pointer = snapNear(minuteAt(column, clientY));
      let start = Math.min(pressed, pointer);
      let end = Math.max(pressed, pointer, start + SHORTEST);
      if (end > DAY_MINUTES) {
        end = DAY_MINUTES;
        start = Math.min(start, DAY_MINUTES - SHORTEST);
      }
      return { start, end };
    };
    const move = (moved: PointerEvent) => {
      if (!dragging && Math.abs(moved.clientY - startY) < CREATE_THRESHOLD) return;
      dragging = true;
      setPreview({ date, ...rangeTo(moved.clientY), label: t("calendar:page.newTask") });
    };
    const finish = (up: PointerEvent | null) => {
      stop();
      setPreview(null);
      if (!up) return;
      if (dragging) {
        const range = rangeTo(up.clientY);
        actions.create(date, range.start, range.end);
      } else {
        actions.create(date, Math.min(pressed, DAY_MINUTES - SHORTEST), Math.min(DAY_MINUTES, pressed + CLICK_LENGTH));
      }
    };
    const up = (released: PointerEvent) => finish(released);
    const escape = (key: globalThis.KeyboardEvent) => {
      if (key.key === "Escape") finish(null);
    };
    const stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("keydown", escape, true);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("keydown", escape, true);
  };

  // Moving and stretching blocks.
  const pressBlock = (event: ReactPointerEvent<HTMLElement>, item: PlacedBlock, mode: "move" | "top" | "bottom") => {
    if (event.button !== 0) return;
    event.stopPropagation();
    const span = taskSpan(item.task);
    const column = event.currentTarget.closest<HTMLElement>(".cal-col");
    if (!span || !column) return;
    const { date, startMinutes, endMinutes } = item.block;
    const offsetOfDate = (other: string) => (daysBetween(span.startDate, other) ?? 0) * DAY_MINUTES;
    const grab = offsetOfDate(date) + minuteAt(column, event.clientY) - span.startMinutes;
    const startX = event.clientX;
    const startY = event.clientY;
    let dragging = false;
    let result: Partial<Task> | null = null;
    const track = (moved: PointerEvent) => {
      if (!dragging && travelled(moved, startX, startY) < MOVE_THRESHOLD) return;
      dragging = true;
      if (mode === "move") {
        const target = (variant === "week" ? columnAt(moved.clientX, moved.clientY) : null) ?? column;
        const targetDate = target.dataset.date ?? date;
        const start = snapNear(offsetOfDate(targetDate) + minuteAt(target, moved.clientY) - grab);
        result = moveTaskTo(span.startDate, start, span.durationMinutes);
        const shown = start - offsetOfDate(targetDate);
        setPreview({ date: targetDate, start: clampDay(shown), end: clampDay(shown + span.durationMinutes) });
      } else if (mode === "top") {
        const start = Math.min(snapNear(minuteAt(column, moved.clientY)), endMinutes - SHORTEST);
        result = moveTaskTo(span.startDate, offsetOfDate(date) + start, offsetOfDate(date) + endMinutes - (offsetOfDate(date) + start));
        setPreview({ date, start, end: endMinutes });
      } else {
        const end = Math.max(snapNear(minuteAt(column, moved.clientY)), startMinutes + SHORTEST);
        result = moveTaskTo(span.startDate, span.startMinutes, (span.spanDays - 1) * DAY_MINUTES + end - span.startMinutes);
        setPreview({ date, start: startMinutes, end });
      }
    };
    const up = () => {
      window.removeEventListener("pointermove", track);
      window.removeEventListener("pointerup", up);
      setPreview(null);
      if (dragging) {
        suppressClick.current = true;
        if (result) actions.apply(item.task, result);
      }
    };
    window.addEventListener("pointermove", track);
    window.addEventListener("pointerup", up);
  };

  /** A pin follows the pointer to a new time (and, in the week, a new day), kept a quarter hour before midnight. */
  const pressPin = (event: ReactPointerEvent<HTMLElement>, task: Task) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    const column = event.currentTarget.closest<HTMLElement>(".cal-col");
    if (!column) return;
    const startX = event.clientX;
    const startY = event.clientY;
    let dragging = false;
    let target: { date: string; minute: number } | null = null;
    const track = (moved: PointerEvent) => {
      if (!dragging && travelled(moved, startX, startY) < MOVE_THRESHOLD) return;
      dragging = true;
      const over = (variant === "week" ? columnAt(moved.clientX, moved.clientY) : null) ?? column;
      const minute = Math.min(DAY_MINUTES - SHORTEST, snapNear(minuteAt(over, moved.clientY)));
      target = { date: over.dataset.date ?? column.dataset.date ?? "", minute };
      setPreview({ date: target.date, start: minute, end: minute + SHORTEST });
    };
    const up = () => {
      window.removeEventListener("pointermove", track);
      window.removeEventListener("pointerup", up);
      setPreview(null);
      if (!dragging || !target) return;
      suppressClick.current = true;
      actions.apply(task, { scheduledStart: `${target.date}T${timeText(target.minute)}` });
    };
    window.addEventListener("pointermove", track);
    window.addEventListener("pointerup", up);
  };

  const pressCard = (event: ReactPointerEvent<HTMLElement>, task: Task) => {
    if (event.button !== 0 || variant !== "week") return;
    const startX = event.clientX;
    const startY = event.clientY;
    let dragging = false;
    const track = (moved: PointerEvent) => {
      if (Math.max(Math.abs(moved.clientX - startX), Math.abs(moved.clientY - startY)) >= MOVE_THRESHOLD) dragging = true;
    };
    const up = (released: PointerEvent) => {
      window.removeEventListener("pointermove", track);
      window.removeEventListener("pointerup", up);
      if (!dragging) return;
      suppressClick.current = true;
      const target = document.elementFromPoint(released.clientX, released.clientY)?.closest<HTMLElement>("[data-date]")?.dataset.date;
      if (target && target !== displayDateOf(task)) actions.apply(task, { scheduledStart: target });
    };
    window.addEventListener("pointermove", track);
    window.addEventListener("pointerup", up);
  };

  const clickUnlessDragged = (run: () => void) => () => {
    if (suppressClick.current) {
      suppressClick.current = false;
      return;
    }
    run();
  };

  return { pressEmpty, pressBlock, pressPin, pressCard, clickUnlessDragged };
}
