import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  askSeedFor,
  buildTimeline,
  buildWeekItems,
  computeBuckets,
  overdueBeforeTodayCount,
  plannedFocusMinutes,
  profileNameFrom,
} from "../../src/today/dayModel";
import {
  briefingFallbackText,
  buildBriefingRequest,
  getDayBriefing,
  pruneBriefings,
  refreshDayBriefing,
  BRIEFING_KEEP_MS,
  type DayBriefing,
} from "../../src/today/dayBriefing";
import { durationLabel, greetingFor } from "../../src/today/dayLabels";
import { setLocale } from "../../src/appearance/i18n";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { at, task, useZone, ZONES } from "../tasks/support";

const ids = (tasks: { id: string }[]) => tasks.map((t) => t.id);

describe.each(ZONES)("the day model, in %s", (tz) => {
  useZone(tz);

  // Sunday 2024-03-31: Rome's spring change.
  const today = "2024-03-31";

  it("counts what was done today, from single tasks and from occurrences", () => {
    const tasks = [
      task({ id: "y1", status: "done", updatedAt: at("2024-03-30", "18:00") }),
      task({ id: "y2", status: "done", updatedAt: at("2024-03-30", "23:59") }),
      task({ id: "t1", status: "done", updatedAt: at(today, "08:00") }),
      task({
        id: "r",
        scheduledStart: "2024-03-20",
        recurrence: {
          frequency: "daily",
          completions: [
            { date: "2024-03-30", completedAt: at(today, "00:30") },
            { date: today, completedAt: at(today, "07:00") },
            { date: "2024-03-29", completedAt: at("2024-03-29", "09:00") },
          ],
        },
      }),
    ];
    const buckets = computeBuckets(tasks, today, at(today, "12:00"));
    expect(buckets.doneToday).toBe(3);
    expect(buckets.totalOpen).toBe(1);
  });

  it("puts a past-dated task in overdue only, and a task past its time today in both", () => {
    const now = at(today, "11:00");
    const old = task({ id: "old", scheduledStart: "2024-03-28" });
    const morning = task({ id: "morning", scheduledStart: `${today}T09:00` });
    const later = task({ id: "later", scheduledStart: `${today}T15:00` });
    const untimed = task({ id: "untimed", scheduledStart: today });
    const buckets = computeBuckets([later, untimed, old, morning], today, now);
    expect(ids(buckets.overdue)).toEqual(["old", "morning"]);
    expect(ids(buckets.today)).toEqual(["morning", "later", "untimed"]);
    expect(overdueBeforeTodayCount(buckets, today)).toBe(1);
    const timeline = buildTimeline(buckets, today);
    expect(timeline.map((row) => [row.task.id, row.kind])).toEqual([
      ["morning", "overdue"],
      ["later", "task-timed"],
      ["untimed", "task-untimed"],
    ]);
    expect(askSeedFor(buckets)).toBe("Give me a short read on my day. I have 2 overdue. 3 tasks on the page today.");
  });

  it("fills the week with the seven days after today, never today's, and one item per series", () => {
    const now = at(today, "08:00");
    const daily = task({ id: "daily", scheduledStart: "2024-03-01", recurrence: { frequency: "daily" } });
    const inAWeek = task({ id: "week", scheduledStart: "2024-04-07" });
    const tooLate = task({ id: "late", scheduledStart: "2024-04-08" });
    const buckets = computeBuckets([daily, inAWeek, tooLate], today, now);
    expect(buckets.thisWeek.every((t) => t.occurrenceDate !== today)).toBe(true);
    expect(ids(buckets.thisWeek)).toContain("week");
    expect(ids(buckets.thisWeek)).not.toContain("late");
    const bills = [
      { id: "b1", merchant: "Rent", amount: 900, nextCharge: "2024-04-01" },
      { id: "b2", merchant: "Today", amount: 5, nextCharge: today },
      { id: "b3", merchant: "Far", amount: 5, nextCharge: "2024-04-08" },
    ];
    const items = buildWeekItems(buckets.thisWeek, bills, today);
    expect(items.map((item) => `${item.date}:${item.kind === "task" ? item.task.id : item.bill.merchant}`)).toEqual([
      "2024-04-01:daily",
      "2024-04-01:Rent",
      "2024-04-07:week",
    ]);
  });

  it("adds up planned focus from today's blocks and unblocked demanding tasks", () => {
    const tasks = [
      task({ id: "a", scheduledStart: `${today}T01:30`, estimatedMinutes: 90 }),
      task({ id: "b", scheduledStart: today, energyLevel: "high" }),
      task({ id: "c", scheduledStart: today, energyLevel: "low" }),
    ];
    expect(plannedFocusMinutes(tasks, today)).toBe(120);
  });

  it("keeps one greeting all day and changes it on the next", () => {
    const morning = greetingFor(new Date(at(today, "07:00")));
    expect(greetingFor(new Date(at(today, "11:59")))).toEqual(morning);
    expect(greetingFor(new Date(at("2024-04-01", "07:00"))).index).not.toBe(morning.index);
    expect(greetingFor(new Date(at(today, "03:00"))).part).toBe("night");
    expect(greetingFor(new Date(at(today, "22:00"))).part).toBe("lateEvening");
  });
});

describe("small helpers of the day", () => {
  it.each([
    [45, "45m"],
    [120, "2h"],
    [90, "1h 30m"],
  ])("durationLabel(%i) is %s", (minutes, text) => expect(durationLabel(minutes)).toBe(text));

  it.each([
    [" Ada ", "ada@example.com", "Ada"],
    ["", " bob @example.com", "bob"],
    [null, undefined, ""],
  ])("names the profile from %s and %s", (name, email, expected) => expect(profileNameFrom(name, email)).toBe(expected));
});

describe("the day briefing", () => {
  let native: FakeNative;
  const request = (tasks = [task({ id: "a", title: "Debug login", scheduledStart: "2024-05-01T10:00", energyLevel: "high" })]) =>
    buildBriefingRequest("2024-05-01", "Ada", tasks, [], at("2024-05-01", "08:00"));

  beforeEach(() => {
    localStorage.clear();
    native = installFakeNative();
  });

  it("asks once for two views of the same day, and then answers from the cache", async () => {
    let calls = 0;
    native.handlers.ai_day_briefing = async () => {
      calls += 1;
      return { text: "  A good day. ", source: "ai" };
    };
    const [first, second] = await Promise.all([getDayBriefing(request()), getDayBriefing(request())]);
    expect(calls).toBe(1);
    expect(first.text).toBe("A good day.");
    expect(second).toEqual(first);
    expect((await getDayBriefing(request())).source).toBe("cache");
    await refreshDayBriefing(request());
    expect(calls).toBe(2);
  });

  it("writes the local read when the service fails, and keeps saying so from the cache", async () => {
    native.handlers.ai_day_briefing = async () => {
      throw new Error("Backend request failed with status 404");
    };
    const briefing = await getDayBriefing(request());
    expect(briefing).toMatchObject({ source: "heuristic", callouts: [], cached: false });
    expect(briefing.text).toBe(
      "Ada, start with Debug login around 10:00. It is a high-energy piece, so it deserves the part of the day that matches the effort instead of the leftover minutes.",
    );
    const again = await getDayBriefing(request([]));
    expect(again.source).toBe("heuristic");
    expect(again.text).toMatch(/your calendar is quiet today/);
  });

  it("writes the quiet text and the warning tail", () => {
    expect(briefingFallbackText(request([]))).toMatch(/^Ada, your calendar is quiet today\./);
    const overdue = buildBriefingRequest(
      "2024-05-01",
      "Ada",
      [task({ id: "o", title: "Taxes", scheduledStart: "2024-04-01" })],
      [{ date: "2024-05-01", startTime: "08:30", endTime: "10:30", count: 3, taskTitles: [] }],
      at("2024-05-01", "08:00"),
    );
    expect(briefingFallbackText(overdue)).toBe(
      "Ada, start with Taxes before it drifts any further. It is a medium-energy piece, so it deserves the part of the day that matches the effort instead of the leftover minutes. Also, 3 high-energy tasks are stacked between 08:30 and 10:30; trim that window before it starts.",
    );
  });

  it("writes the local read in the interface language", { timeout: 30_000 }, async () => {
    await setLocale("de");
    try {
      expect(briefingFallbackText(request())).toBe(
        "Ada, fang gegen 10:00 mit Debug login an. Sie braucht viel Energie und verdient deshalb den Teil des Tages, der zum Aufwand passt, statt der übrigen Minuten.",
      );
    } finally {
      await setLocale("en");
    }
  });

  it("drops briefings older than about a month whenever the cache is written", async () => {
    const old = (generatedAt: number): DayBriefing => ({
      date: "x",
      text: "t",
      source: "ai",
      generatedAt,
      cached: false,
      callouts: [],
      facts: {} as never,
    });
    const now = Date.UTC(2024, 5, 1);
    expect(Object.keys(pruneBriefings({ a: old(now - BRIEFING_KEEP_MS - 1), b: old(now - 1000), c: old(0) }, now))).toEqual(["b"]);
    localStorage.setItem("zintra.dayBriefings", JSON.stringify({ "2020-01-01|UTC": old(1), "bad|UTC": { text: "" } }));
    native.handlers.ai_day_briefing = async () => ({ text: "fresh" });
    await getDayBriefing(request(), () => now);
    expect(Object.keys(JSON.parse(localStorage.getItem("zintra.dayBriefings")!))).toHaveLength(1);
  });
});
