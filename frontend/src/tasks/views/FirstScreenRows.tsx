// The Tasks page's first screen while its whole list is on its way: drawn from the screen
// the last run kept (../firstScreen.ts), held inert, so that nothing is done to a row the
// list may place elsewhere or drop. And the screen kept again each time the page has drawn
// its default view from tasks that are all it knows.
import { useEffect, useSyncExternalStore } from "react";
import { afterNextPaint } from "../../frame/afterPaint";
import {
  beginReadingFirstScreen,
  firstScreenNow,
  firstScreenOf,
  forgetFirstScreen,
  keepFirstScreen,
  onFirstScreen,
  type FirstScreen,
} from "../firstScreen";
import { tasksSettled } from "../taskStore";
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

/** Keeps the top of `grouped`, the default view drawn from a list, once it is painted and the tasks are settled. */
export function useKeepFirstScreen(grouped: GroupedWindow | null): void {
  useEffect(() => {
    if (!grouped) return;
    let current = true;
    let again: ReturnType<typeof setTimeout> | undefined;
    const offer = async (triesLeft: number) => {
      await afterNextPaint();
      const screen = current ? firstScreenOf(grouped, firstRows()) : null;
      if (!screen) return;
      const kept = tasksSettled() && (await keepFirstScreen(screen).catch(() => false));
      if (!kept && current && triesLeft > 1) again = setTimeout(() => void offer(triesLeft - 1), KEEP_AGAIN_MS);
    };
    void offer(KEEP_TRIES);
    return () => {
      current = false;
      clearTimeout(again);
    };
  }, [grouped]);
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
  useEffect(() => {
    // The frame after the one that paints them.
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => performance.mark(FIRST_SCREEN_PAINTED));
    });
    return () => cancelAnimationFrame(frame);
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
