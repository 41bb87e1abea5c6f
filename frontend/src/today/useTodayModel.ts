// The Today page's picture of the day, computed once per page and handed to
// every widget through a context.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import { onAuthChanged, readAccount, readSessionStatus } from "../account/account";
import { knownUser } from "../account/knownAccount";
import { invoke, orFallback } from "../bridge/commands";
import { overloadWarnings, type OverloadWarning } from "../calendar/timeBlocks";
import { localDayKey } from "../tasks/calendarDays";
import { applyOverlay, useOverlayMap } from "../tasks/overlays";
import { completeOccurrencePatch } from "../tasks/recurrence";
import { minutesOf } from "../tasks/schedule";
import type { Task } from "../tasks/taskRecord";
import { useTasks } from "../tasks/taskStore";
import { todayMoney } from "../finance/bills";
import { focusElapsedSeconds, type FocusState as ClientFocusState } from "../focus/focusApi";
import { useFocusState } from "../focus/useFocusState";
import { useFinance } from "../finance/financeStore";
import { buildBriefingRequest, getDayBriefing, refreshDayBriefing, type DayBriefing } from "./dayBriefing";
import { minutesOfDay } from "./dayLabels";
import {
  askSeedFor,
  buildTimeline,
  buildWeekItems,
  computeBuckets,
  plannedFocusMinutes,
  profileNameFrom,
  type Bill,
  type Buckets,
  type TimelineRow,
  type WeekItem,
} from "./dayModel";

const CLOCK_MS = 15 * 60_000;
const THREAD_WINDOW_MS = 7 * 86_400_000;

/** What the focus client tells; nothing is known until it has answered. */
export interface FocusState {
  active: boolean;
  paused: boolean;
  durationMinutes: number;
  elapsedMinutes: number;
}

export interface Conversation {
  id: string;
  updatedAt: number;
}

export interface TodayModel {
  now: Date;
  loaded: boolean;
  profileName: string;
  buckets: Buckets;
  todayDate: string;
  timeline: TimelineRow[];
  weekItems: WeekItem[];
  briefing: DayBriefing | null;
  briefingRefreshing: boolean;
  refreshBriefing(): void;
  visibleOverloadWarnings: OverloadWarning[];
  openThread: Conversation | null;
  focusPlanned: number;
  /** Today's bills when some fall due today, else a thirtieth of the monthly outgoings. */
  burnRate: number;
  monthSubsTotal: number;
  billsThisWeek: Bill[];
  biggestUpcoming30d: Bill | null;
  askSeed: string;
  /** Null until a focus client reports a session; no figure is shown without one. */
  focusState: FocusState | null;
  completeTask(task: Task): void;
}

/** The session the focus client reports, in the figures the board shows; null while none runs or nothing was heard. */
export function todayFocusState(state: ClientFocusState | null, now: number): FocusState | null {
  if (!state?.active) return null;
  return {
    active: true,
    paused: Boolean(state.paused),
    durationMinutes: state.durationMinutes ?? 0,
    elapsedMinutes: Math.floor(focusElapsedSeconds(state, now) / 60),
  };
}

export const TodayModelContext = createContext<TodayModel | null>(null);

export function useToday(): TodayModel {
  const model = useContext(TodayModelContext);
  if (!model) throw new Error("useToday must be used inside Today's TodayModelContext");
  return model;
}

function useClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), CLOCK_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

/** The account's name as last known on this device for the signed-in user; "" when none is. */
async function cachedProfileName(): Promise<string> {
  const status = await readSessionStatus().catch(() => null);
  const user = knownUser(status?.userId ?? null);
  return user ? profileNameFrom(user.displayName, user.email) : "";
}

function useProfileName(): { name: string; loaded: boolean } {
  const [state, setState] = useState({ name: "", loaded: false });
  useEffect(() => {
    let live = true;
    // A read that finds the session gone announces an auth change itself; that one must not start another read.
    let reading = false;
    const read = () => {
      if (reading) return;
      reading = true;
      readAccount()
        .then(
          (account) => profileNameFrom(account.user?.displayName, account.user?.email),
          () => cachedProfileName(),
        )
        .then((name) => live && setState({ name, loaded: true }))
        .finally(() => {
          reading = false;
        });
    };
    read();
    const stop = onAuthChanged(read);
    return () => {
      live = false;
      stop();
    };
  }, []);
  return state;
}

function latestThread(list: unknown, now: number): Conversation | null {
  if (!Array.isArray(list)) return null;
  let best: Conversation | null = null;
  for (const item of list) {
    const raw = typeof item === "object" && item !== null ? (item as Record<string, unknown>) : {};
    const updatedAt = typeof raw.updatedAt === "number" ? raw.updatedAt : 0;
    const hasMessages = Array.isArray(raw.messages) && raw.messages.length > 0;
    if (typeof raw.id !== "string" || !hasMessages || now - updatedAt > THREAD_WINDOW_MS) continue;
    if (!best || updatedAt > best.updatedAt) best = { id: raw.id, updatedAt };
  }
  return best;
}

export function useTodayModel(): TodayModel {
  const now = useClock();
  const { tasks, loaded, update } = useTasks();
  const overlays = useOverlayMap();
  const profile = useProfileName();
  const focus = useFocusState();
  const [openThread, setOpenThread] = useState<Conversation | null>(null);
  const [briefing, setBriefing] = useState<DayBriefing | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    void orFallback(invoke("conversations_list"), "list conversations", []).then((list) => {
      if (live.current) setOpenThread(latestThread(list, Date.now()));
    });
    return () => {
      live.current = false;
    };
  }, []);

  const effective = useMemo(() => (overlays.size === 0 ? tasks : tasks.map((task) => applyOverlay(task, overlays))), [tasks, overlays]);
  const todayDate = localDayKey(now);
  const stamp = now.getTime();
  const buckets = useMemo(() => computeBuckets(effective, todayDate, stamp), [effective, todayDate, stamp]);
  const dayTasks = useMemo(() => [...buckets.overdue, ...buckets.today], [buckets]);
  const warnings = useMemo(() => overloadWarnings(dayTasks, todayDate), [dayTasks, todayDate]);
  const currentMinute = minutesOfDay(now);
  const visibleOverloadWarnings = useMemo(
    () => warnings.filter((warning) => minutesOf(warning.startTime) > currentMinute),
    [warnings, currentMinute],
  );

  const request = useCallback(
    () => buildBriefingRequest(todayDate, profile.name, dayTasks, warnings),
    [todayDate, profile.name, dayTasks, warnings],
  );

  useEffect(() => {
    if (!loaded || !profile.loaded) return;
    let current = true;
    void getDayBriefing(request()).then((answer) => {
      if (current && live.current) setBriefing(answer);
    });
    return () => {
      current = false;
    };
  }, [loaded, profile.loaded, request]);

  const refreshBriefing = useCallback(() => {
    if (refreshing) return;
    setRefreshing(true);
    void refreshDayBriefing(request()).then((answer) => {
      if (!live.current) return;
      setBriefing(answer);
      setRefreshing(false);
    });
  }, [refreshing, request]);

  const completeTask = useCallback((task: Task) => update(task.id, completeOccurrencePatch(task)), [update]);
  const { entries } = useFinance();
  const money = useMemo(() => todayMoney(entries, todayDate), [entries, todayDate]);

  return useMemo(
    () => ({
      now,
      loaded,
      profileName: profile.name,
      buckets,
      todayDate,
      timeline: buildTimeline(buckets, todayDate),
      weekItems: buildWeekItems(buckets.thisWeek, money.billsThisWeek, todayDate),
      briefing,
      briefingRefreshing: refreshing,
      refreshBriefing,
      visibleOverloadWarnings,
      openThread,
      focusPlanned: plannedFocusMinutes(dayTasks, todayDate),
      ...money,
      askSeed: askSeedFor(buckets),
      focusState: todayFocusState(focus, now.getTime()),
      completeTask,
    }),
    [
      focus,
      now,
      loaded,
      profile.name,
      buckets,
      todayDate,
      briefing,
      refreshing,
      refreshBriefing,
      visibleOverloadWarnings,
      openThread,
      dayTasks,
      completeTask,
      money,
    ],
  );
}
