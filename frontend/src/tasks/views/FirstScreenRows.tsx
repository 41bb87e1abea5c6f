// The Tasks page's first screen while its whole list is on its way: drawn from the screen
// the last run kept (../firstScreen.ts), held inert, so that nothing is done to a row the
// list may place elsewhere or drop. And the screen kept again each time the page has drawn
// its default view from tasks that are all it knows.
import { useEffect, useLayoutEffect, useRef, useSyncExternalStore } from "react";
import { afterNextPaint } from "../../frame/afterPaint";
import {
  beginReadingFirstScreen,
  firstScreenDrawn,
  firstScreenNow,
  firstScreenOf,
  forgetFirstScreen,
  keepFirstScreen,
  onFirstScreen,
  type FirstScreen,
} from "../firstScreen";
import { tasksSettled } from "../taskStore";
import { overdueStandsUntil, type Task } from "../taskRecord";
import type { GroupedWindow, ListEntry } from "../taskWindows";
import { GroupedRows, type ListToggles } from "./TaskListViews";
import { firstRows, type RowActions } from "./TaskRows";

/** The kept screen while the page's tasks have not yet been listed; null once they have. */
export function useFirstScreenAhead(loaded: boolean): FirstScreen | null {
  useEffect(() => {
    if (loaded) forgetFirstScreen();
    else beginReadingFirstScreen();
  }, [loaded]);
  const screen = useSyncExternalStore(onFirstScreen, firstScreenNow);
  return loaded ? null : screen;
}

// A screen not kept (a listing, save or exchange of the tasks was under way) is offered
// again a little later: an exchange that brings nothing new tells the page nothing.
const KEEP_AGAIN_MS = 2000;
const KEEP_TRIES = 30;

/** What the page draws its default view and tabs from, once its tasks have been listed. */
export interface ListedWindow {
  grouped: GroupedWindow;
  effective: readonly Task[];
  overdue: number;
  lists: number;
  /** The moment the overdue count was taken at. */
  now: number;
}

/** Keeps the top of the default view drawn from a list, with its tabs' counts, once it is painted and the tasks are settled. */
export function useKeepFirstScreen(listed: ListedWindow | null): void {
  const { grouped, effective, overdue, lists } = listed ?? {};
  // The clock's ticks alone keep nothing anew: the overdue count, when it changes, does.
  const countedAt = useRef(0);
  countedAt.current = listed?.now ?? 0;
  useEffect(() => {
    if (!grouped || !effective || overdue === undefined || lists === undefined) return;
    const now = countedAt.current;
    let current = true;
    let again: ReturnType<typeof setTimeout> | undefined;
    const offer = async (screen: FirstScreen, triesLeft: number) => {
      const kept = tasksSettled() && (await keepFirstScreen(screen).catch(() => false));
      if (!kept && current && triesLeft > 1) again = setTimeout(() => void offer(screen, triesLeft - 1), KEEP_AGAIN_MS);
    };
    void afterNextPaint().then(() => {
      if (!current) return;
      const until = overdueStandsUntil(effective, now);
      const counts = { lists, overdue, from: now, until: Number.isFinite(until) ? until : null };
      const screen = firstScreenOf(grouped, firstRows(), counts);
      if (screen) void offer(screen, KEEP_TRIES);
    });
    return () => {
      current = false;
      clearTimeout(again);
    };
  }, [grouped, effective, overdue, lists]);
}

const holdInert = (element: HTMLElement | null) => element?.setAttribute("inert", "");

/** Named for the start's benchmark, which comes to the page only once it may have drawn these rows. */
export const FIRST_SCREEN_PAINTED = "zintra:tasks-first-screen-painted";

interface Props {
  screen: FirstScreen;
  actions: RowActions;
  lists: ListToggles;
  resetKey: string;
  onCompleteList(entry: ListEntry): void;
}

/** The kept rows, drawn as the default view draws them. */
export function FirstScreenRows({ screen, actions, lists, resetKey, onCompleteList }: Props) {
  useLayoutEffect(() => {
    const painted = firstScreenDrawn();
    let frame = requestAnimationFrame(() => {
      // This frame paints them, even should the list replace them before the next.
      frame = 0;
      painted();
      requestAnimationFrame(() => performance.mark(FIRST_SCREEN_PAINTED));
    });
    return () => {
      if (frame) cancelAnimationFrame(frame);
      painted();
    };
  }, []);
  return (
    <div className="tasks-ahead" data-testid="tasks-ahead" ref={holdInert}>
      <GroupedRows
        grouped={screen}
        actions={actions}
        lists={lists}
        expandedByDefault
        sectionPrefix=""
        resetKey={resetKey}
        onCompleteList={onCompleteList}
      />
    </div>
  );
}
