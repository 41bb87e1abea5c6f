import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applySuggestions, readOnboarding, suggestionsFor, tourIsDue, type OnboardingAnswers } from "../../src/onboarding/onboarding";
import { hubPins, pinToHub, readHubPins, toggleHubPin, toggleSidebarPin } from "../../src/frame/pins";
import { hubSections } from "../../src/hub/sideApps";
import { habitsGlance } from "../../src/hub/habitsGlance";
import { makeHabit, toggleHabitDay } from "../../src/habits/habitRecord";
import { sidebarPins } from "../../src/frame/pins";
import { installFakeNative, type FakeNative } from "../support/fakeNative";

let native: FakeNative;
beforeEach(() => {
  localStorage.clear();
  native = installFakeNative();
  hubPins.set(["habits", "checkins"]);
  sidebarPins.set([]);
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const answers = (workKind: OnboardingAnswers["workKind"], watch: OnboardingAnswers["watch"] = []): OnboardingAnswers => ({
  workKind,
  watch,
});

describe("the tour's record", () => {
  it.each([
    [null, true],
    ['{"completedVersion":1,"answers":{"workKind":"study","watch":["money"]}}', false],
    ['{"completedVersion":1,"answers":{"workKind":"astronaut","watch":[]}}', true],
    ['{"completedVersion":1,"answers":{"workKind":null,"watch":["gold"]}}', true],
    ['{"completedVersion":"1","answers":{"workKind":null,"watch":[]}}', true],
    ["[]", true],
  ])("%s makes the tour due: %s", (stored, due) => {
    if (stored !== null) localStorage.setItem("zintra.onboarding", stored);
    expect(tourIsDue(readOnboarding())).toBe(due);
  });
});

describe("suggestions", () => {
  it.each([
    [answers("business", ["money"]), ["pin-finance", "pin-checkins", "pin-automations", "launch-at-login"]],
    [answers("study", ["study", "habits"]), ["pin-focus", "pin-habits", "pin-flashcards", "launch-at-login"]],
    [answers("software"), ["pin-terminals", "enable-mcp", "launch-at-login"]],
    [answers("mixed"), ["launch-at-login"]],
    [answers(null, ["focus"]), ["pin-focus", "launch-at-login"]],
  ])("for %j are %j", (given, expected) => {
    expect(suggestionsFor(given)).toEqual(expected);
  });

  it("report the local MCP server's refusal and still switch on the rest", async () => {
    native.handlers.mcp_set_enabled = () => {
      throw "port 7377 is in use";
    };
    native.handlers["plugin:autostart|enable"] = () => null;
    expect(await applySuggestions(["pin-terminals", "enable-mcp", "launch-at-login"])).toEqual(["enable-mcp"]);
    expect(native.invocations("mcp_set_enabled")).toEqual([{ enabled: true }]);
    expect(native.invocations("plugin:autostart|enable")).toHaveLength(1);
    expect(hubPins.get()).toContain("terminals");
  });

  it("pin side-apps even when a switch fails, and report the failure", async () => {
    native.handlers["plugin:autostart|enable"] = () => {
      throw "no autostart folder";
    };
    const failed = await applySuggestions(["pin-finance", "pin-habits", "pin-terminals", "launch-at-login"]);
    expect(failed).toEqual(["launch-at-login"]);
    expect(hubPins.get()).toEqual(["habits", "checkins", "finance", "terminals"]);
    expect(JSON.parse(localStorage.getItem("zintra.hubPinned")!)).toEqual(["habits", "checkins", "finance", "terminals"]);
  });

  it("call nothing native for pins alone", async () => {
    expect(await applySuggestions(["pin-focus"])).toEqual([]);
    expect(native.posted.filter((m) => m.kind === "invoke")).toEqual([]);
  });
});

describe("the Hub", () => {
  it("shows the default pins first and the other side-apps below", () => {
    const sections = hubSections(["habits", "checkins"], "", "all");
    expect(sections.pinned.map((app) => app.id)).toEqual(["habits", "checkins"]);
    expect(sections.others.map((app) => app.id)).toEqual(["finance", "focus", "flashcards", "automations", "files", "terminals"]);
  });

  it("finds apps by name or glance", () => {
    expect(hubSections([], "  SHIFT ", "all").others.map((app) => app.id)).toEqual(["checkins"]);
    expect(hubSections([], "gmail", "all").others).toEqual([]);
  });

  it("shows no section for the pinned filter with nothing pinned, and hides Pinned once the last is unpinned", () => {
    expect(hubSections([], "", "pinned")).toMatchObject({ showPinned: false, showOthers: false });
    toggleHubPin("habits");
    toggleHubPin("checkins");
    expect(hubSections(hubPins.get(), "", "all").showPinned).toBe(false);
    toggleHubPin("focus");
    expect(hubPins.get()).toEqual(["focus"]);
  });

  it("appends only new pins and keeps sidebar pins apart", () => {
    pinToHub(["checkins", "finance", "finance"]);
    expect(hubPins.get()).toEqual(["habits", "checkins", "finance"]);
    toggleSidebarPin("terminals");
    toggleSidebarPin("habits");
    toggleSidebarPin("terminals");
    expect(sidebarPins.get()).toEqual(["habits"]);
    expect(localStorage.getItem("zintra.sidebarPinned")).toBe('["habits"]');
  });

  it("drops stored pins that are not text and reads other values as the default", () => {
    localStorage.setItem("zintra.hubPinned", '["habits", 4, null, "files"]');
    expect(readHubPins()).toEqual(["habits", "files"]);
    localStorage.setItem("zintra.hubPinned", '{"habits": true}');
    expect(readHubPins()).toEqual(["habits", "checkins"]);
  });
});

describe("the pinned Habits card", () => {
  const TODAY = "2026-03-11"; // a Wednesday
  const created = new Date(2026, 2, 1).getTime();
  const daily = (days: string[]) =>
    days.reduce((habit, day) => toggleHabitDay(habit, day, created), makeHabit({ title: "Walk", createdAt: created }));

  it("counts today's due habits and the best rhythm running", () => {
    const walk = daily(["2026-03-09", "2026-03-10", "2026-03-11"]);
    const read = daily(["2026-03-10"]);
    const weekends = makeHabit({ title: "Hike", createdAt: created, schedule: { kind: "weekdays", weekdays: [0, 6] } });
    const archived = makeHabit({ title: "Old", createdAt: created, archivedAt: created });
    expect(habitsGlance([walk, read, weekends, archived], TODAY)).toEqual({ due: 2, done: 1, progress: 0.5, bestRhythm: 3 });
  });

  it("is full with nothing due and shows no rhythm without one", () => {
    const weekends = makeHabit({ title: "Hike", createdAt: created, schedule: { kind: "weekdays", weekdays: [0, 6] } });
    expect(habitsGlance([weekends], TODAY)).toEqual({ due: 0, done: 0, progress: 1, bestRhythm: 0 });
    expect(habitsGlance([], TODAY).bestRhythm).toBe(0);
  });
});
