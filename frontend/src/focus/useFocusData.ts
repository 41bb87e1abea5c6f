// Today's, the week's and the categories' figures for the focus page, kept
// fresh while the page is in view.
import { useCallback, useEffect, useRef, useState } from "react";
import { localDayKey } from "../tasks/calendarDays";
import { getActivityToday, getActivityWeek, getAppCategories, type CategoryEntry } from "./focusApi";
import { pageData, sampleData, type FocusPageData } from "./focusPageData";

const REFRESH_MS = 30_000;
const STALE_MS = 10_000;

export interface FocusData {
  data: FocusPageData;
  categories: CategoryEntry[];
  /** False while the figures are still the placeholder sample. */
  loaded: boolean;
  reload(): Promise<void>;
}

export function useFocusData(): FocusData {
  const [data, setData] = useState(() => sampleData(localDayKey(new Date())));
  const [categories, setCategories] = useState<CategoryEntry[]>([]);
  const [loaded, setLoaded] = useState(false);
  const lastLoad = useRef(0);

  const reload = useCallback(async () => {
    try {
      const [today, week, listed] = await Promise.all([getActivityToday(), getActivityWeek(), getAppCategories()]);
      setData(pageData(today.today, today.streakDays, week));
      setCategories(listed);
      setLoaded(true);
      lastLoad.current = Date.now();
    } catch {
      // The figures already shown stay until a load succeeds.
    }
  }, []);

  useEffect(() => {
    void reload();
    const timer = window.setInterval(() => {
      if (document.visibilityState === "visible") void reload();
    }, REFRESH_MS);
    const onReturn = () => {
      if (document.visibilityState === "visible" && Date.now() - lastLoad.current >= STALE_MS) void reload();
    };
    window.addEventListener("focus", onReturn);
    document.addEventListener("visibilitychange", onReturn);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", onReturn);
      document.removeEventListener("visibilitychange", onReturn);
    };
  }, [reload]);

  return { data, categories, loaded, reload };
}
