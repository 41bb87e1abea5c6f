import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeNative } from "./support/fakeNative";

afterEach(() => {
  vi.doUnmock("../src/locales/it/index");
  vi.resetModules();
});

describe("a translation module that cannot be loaded", () => {
  it("keeps English, stores the choice, and says so to the caller", async () => {
    installFakeNative();
    localStorage.clear();
    vi.resetModules();
    vi.doMock("../src/locales/it/index", () => {
      throw new Error("Failed to fetch dynamically imported module");
    });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { currentLocale, localeCell, setLocale, t } = await import("../src/appearance/i18n");
    expect(await setLocale("it")).toBe(false);
    expect(localeCell.read()).toBe("it");
    expect(currentLocale()).toBe("en");
    expect(t("common:page.tasks")).toBe("Tasks");
    expect(document.documentElement.lang).toBe("en");
  });
});
