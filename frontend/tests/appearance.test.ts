import { beforeEach, describe, expect, it, vi } from "vitest";
import { formatTimeOfDay, monthGrid, parseTimeOfDay, startOfWeek, toDayKey, weekdayName } from "../src/appearance/format";
import { detectLocale, initLanguage, localeCell, setLocale, t, i18n } from "../src/appearance/i18n";
import {
  applyStoredLook,
  msUntilNextBoundary,
  scheduledTheme,
  setPalette,
  setTheme,
  setThemeMode,
  themeModeCell,
} from "../src/appearance/theme";
import { installFakeNative, settle, type FakeNative } from "./support/fakeNative";

let native: FakeNative;
beforeEach(() => {
  native = installFakeNative();
  localStorage.clear();
  document.documentElement.className = "";
});

describe("automatic theme", () => {
  const day = { lightAt: 420, darkAt: 1140 };
  it.each([
    [6 * 60 + 59, day, "dark"],
    [7 * 60, day, "light"],
    [18 * 60 + 59, day, "light"],
    [19 * 60, day, "dark"],
    [20 * 60, { lightAt: 1200, darkAt: 360 }, "light"],
    [5 * 60 + 59, { lightAt: 1200, darkAt: 360 }, "light"],
    [6 * 60, { lightAt: 1200, darkAt: 360 }, "dark"],
    [3 * 60, { lightAt: 600, darkAt: 600 }, "light"],
  ])("minute %i with %j is %s", (minute, schedule, expected) => {
    expect(scheduledTheme(minute, schedule)).toBe(expected);
  });

  it("wakes about a second after the nearer boundary", () => {
    expect(msUntilNextBoundary(18 * 60 + 59, day)).toBe(60_000 + 1_000);
    expect(msUntilNextBoundary(19 * 60, day)).toBe(12 * 60 * 60_000 + 1_000);
  });

  it("setTheme leaves auto mode, applies and announces the theme", async () => {
    setThemeMode("auto");
    setTheme("dark");
    await settle();
    expect(themeModeCell.read()).toBe("manual");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(
      native.posted
        .filter((m) => m.kind === "emit")
        .map((m) => [m.event, m.payload])
        .at(-1),
    ).toEqual(["zintra://theme-changed", "dark"]);
  });
});

describe("look classes", () => {
  it("stored choices become classes; unknown palettes read as original", () => {
    localStorage.setItem("zintra.theme", "dark");
    localStorage.setItem("zintra.palette", "steel");
    localStorage.setItem("zintra.themePalette", "ochre");
    localStorage.setItem("zintra.uiScale", "large");
    applyStoredLook();
    const root = document.documentElement;
    expect([...root.classList].sort()).toEqual(["dark", "palette-steel", "theme-ochre"]);
    expect(root.style.fontSize).toBe("128%");
    localStorage.setItem("zintra.palette", "sunset");
    applyStoredLook();
    expect([...root.classList].some((c) => c.startsWith("palette-"))).toBe(false);
  });

  it("a shield window is dark whatever is stored", () => {
    localStorage.setItem("zintra.theme", "light");
    applyStoredLook({ forceDark: true });
    expect(document.documentElement.classList.contains("dark")).toBe(true);
  });

  it("changing the palette replaces its class and tells the other windows", async () => {
    setPalette("grey");
    setPalette("honey");
    await settle();
    expect(document.documentElement.className).toBe("palette-honey");
    expect(native.posted.filter((m) => m.event === "zintra://palette-changed").map((m) => m.payload)).toEqual(["grey", "honey"]);
  });
});

describe("translations", () => {
  it("detects the first preferred language it speaks", () => {
    expect(detectLocale(["pt-BR", "fr-CA", "de"])).toBe("fr");
    expect(detectLocale(["pt-BR"])).toBe("en");
  });

  // The first load of a whole language's modules takes a few seconds on a busy machine.
  it("loads German on demand, uses its plurals and shows markup as plain text", { timeout: 30_000 }, async () => {
    await setLocale("de");
    expect(localeCell.read()).toBe("de");
    expect(t("common:page.tasks")).toBe("Aufgaben");
    expect(t("common:sidebar.tasksToday", { count: 1 })).toBe("1 Aufgabe heute");
    expect(t("common:sidebar.tasksToday", { count: 2 })).toBe("2 Aufgaben heute");
    expect(t("common:tabstrip.closeTitle", { name: "<b>x</b>" })).toBe("<b>x</b> schließen");
    expect(document.documentElement.lang).toBe("de");
    // The German sentence around the two links ends with its verb's particle.
    expect(t("common:authgate.agreeEnd")).toBe(" zu.");
    await setLocale("fr");
    expect(t("common:sidebar.tasksToday", { count: 0 })).toBe("0 tâche aujourd'hui");
    await setLocale("en");
    expect(t("common:page.tasks")).toBe("Tasks");
    expect(document.documentElement.lang).toBe("en");
    expect(native.posted.filter((m) => m.event === "zintra://locale-changed").map((m) => (m.payload as { locale: string }).locale)).toEqual(
      ["de", "fr", "en"],
    );
  });

  it("ignores unknown codes and stores the detected language on first start", async () => {
    await setLocale("pt");
    expect(localeCell.exists()).toBe(false);
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["pt-BR", "fr-CA"]);
    await initLanguage();
    expect(localeCell.read()).toBe("fr");
    expect(i18n.language).toBe("fr");
    await setLocale("en");
  });
});

describe("dates and times", () => {
  it.each([
    ["7:05", 425],
    [" 23:59 ", 1439],
    ["24:00", null],
    ["12:60", null],
    ["1230", null],
  ])("parseTimeOfDay(%j) is %j", (text, minutes) => {
    expect(parseTimeOfDay(text)).toBe(minutes);
  });

  it("formats times of day and builds Monday-first weeks", () => {
    expect(formatTimeOfDay(425)).toBe("07:05");
    expect(toDayKey(startOfWeek("2026-12-17"))).toBe("2026-12-14");
    const grid = monthGrid("2026-12-17");
    expect(grid).toHaveLength(42);
    expect(toDayKey(grid[0])).toBe("2026-11-30");
    expect(weekdayName(0)).toBe("Sunday");
  });
});
