// The time grid's keyboard: a quarter-hour cursor per column that walks the day,
// moves and stretches the block under it, and opens or creates one.
import { useState, type KeyboardEvent, type RefObject } from "react";
import { addDays } from "../../tasks/calendarDays";
import type { Task } from "../../tasks/taskRecord";
import { moveTaskTo, taskSpan } from "../timeBlocks";
import { DAY_MINUTES } from "../zoneRules";
import { CLICK_LENGTH, SHORTEST, SNAP, snapDown, type GridActions, type PlacedBlock } from "./timeGridModel";

interface Grid {
  dates: string[];
  placed: ReadonlyMap<string, PlacedBlock[]>;
  today: string;
  nowMinute: number;
  actions: GridActions;
  scroller: RefObject<HTMLDivElement | null>;
  hourHeight: number;
}

export function useGridKeyboard({ dates, placed, today, nowMinute, actions, scroller, hourHeight }: Grid) {
  const [cursor, setCursor] = useState<{ date: string; minute: number } | null>(null);

  /** Alt with Left or Right moves a date-only task a day; Delete asks to delete it. */
  const keyOnCard = (event: KeyboardEvent<HTMLElement>, task: Task, date: string) => {
    const days = event.altKey ? ({ ArrowLeft: -1, ArrowRight: 1 } as Record<string, number>)[event.key] : undefined;
    if (days) {
      event.preventDefault();
      event.stopPropagation();
      actions.apply(task, { scheduledStart: addDays(date, days) });
    } else if (event.key === "Delete") {
      event.preventDefault();
      actions.askDelete(task);
    }
  };

  const blockAtCursor = (date: string, minute: number) =>
    (placed.get(date) ?? []).find(
      (item) => item.block.startMinutes <= minute && minute < Math.max(item.block.endMinutes, item.block.startMinutes + SHORTEST),
    );

  const focusColumn = (date: string) => {
    requestAnimationFrame(() => scroller.current?.querySelector<HTMLElement>(`.cal-col[data-date="${date}"]`)?.focus());
  };

  const moveCursor = (date: string, minute: number) => {
    const next = { date, minute: Math.min(DAY_MINUTES - SNAP, Math.max(0, minute)) };
    setCursor(next);
    const element = scroller.current;
    if (element) {
      const top = (next.minute / 60) * hourHeight;
      if (top < element.scrollTop) element.scrollTop = top - hourHeight;
      else if (top + hourHeight > element.scrollTop + element.clientHeight) element.scrollTop = top - element.clientHeight + 2 * hourHeight;
    }
  };

  const keyOnColumn = (event: KeyboardEvent<HTMLDivElement>, date: string) => {
    const minute = cursor?.date === date ? cursor.minute : snapDown(date === today ? nowMinute : 9 * 60);
    const item = blockAtCursor(date, minute);
    const span = item ? taskSpan(item.task) : null;
    const index = dates.indexOf(date);
    const step = (days: number) => {
      const next = index + days;
      if (next >= 0 && next < dates.length) {
        moveCursor(dates[next], minute);
        focusColumn(dates[next]);
      }
    };
    const handled = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    if (event.altKey && item && span && event.key.startsWith("Arrow")) {
      handled();
      if (event.shiftKey && (event.key === "ArrowUp" || event.key === "ArrowDown")) {
        const length = Math.max(SHORTEST, span.durationMinutes + (event.key === "ArrowDown" ? SNAP : -SNAP));
        actions.apply(item.task, moveTaskTo(span.startDate, span.startMinutes, length));
        return;
      }
      const shift = { ArrowUp: -SNAP, ArrowDown: SNAP, ArrowLeft: -DAY_MINUTES, ArrowRight: DAY_MINUTES }[event.key] ?? 0;
      const newStart = span.startMinutes + shift;
      actions.apply(item.task, moveTaskTo(span.startDate, newStart, span.durationMinutes));
      // The cursor follows the block's start when it is still on screen.
      const wholeDays = Math.floor(newStart / DAY_MINUTES);
      const newDate = addDays(span.startDate, wholeDays);
      if (dates.includes(newDate)) {
        moveCursor(newDate, newStart - wholeDays * DAY_MINUTES);
        if (newDate !== date) focusColumn(newDate);
      }
      return;
    }
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    switch (event.key) {
      case "ArrowUp":
        handled();
        return moveCursor(date, minute - SNAP);
      case "ArrowDown":
        handled();
        return moveCursor(date, minute + SNAP);
      case "PageUp":
        handled();
        return moveCursor(date, minute - 60);
      case "PageDown":
        handled();
        return moveCursor(date, minute + 60);
      case "Home":
        handled();
        return moveCursor(date, 0);
      case "End":
        handled();
        return moveCursor(date, DAY_MINUTES - SNAP);
      // Past the first or last day the key is left to the grid, whose next stop is the hour scale.
      case "ArrowLeft":
        if (index === 0) return;
        handled();
        return step(-1);
      case "ArrowRight":
        if (index === dates.length - 1) return;
        handled();
        return step(1);
      case "Enter":
      case " ":
        handled();
        if (item) actions.openTask(item.task);
        else actions.create(date, minute, Math.min(DAY_MINUTES, minute + CLICK_LENGTH));
        return;
      case "Delete":
        if (item) {
          handled();
          actions.askDelete(item.task);
        }
        return;
    }
  };

  return { cursor, setCursor, blockAtCursor, keyOnColumn, keyOnCard };
}
