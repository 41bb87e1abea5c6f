import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  hasHoldModifier,
  parseShortcut,
  shortcutFromKeyEvent,
  shortcutLabel,
  shortcutPreview,
  validShortcut,
} from "../../src/voice/shortcuts";
import { dictationSettings, normalizeDictationSettings, normalizeVoiceSettings, voiceSettings } from "../../src/voice/voiceSettings";
import { dictationStatusText, VoiceSection } from "../../src/voice/VoiceSection";
import { startApplyingVoiceSettings } from "../../src/voice/applySettings";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const key = (code: string, mods: Partial<Record<"ctrlKey" | "altKey" | "shiftKey" | "metaKey", boolean>> = {}) => ({
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

describe("shortcut texts", () => {
  it.each([
    ["ctrl + shift + k", "Control+Shift+KeyK", "Ctrl+Shift+K"],
    ["Shift+Alt+CONTROL+space", "Control+Alt+Shift+Space", "Ctrl+Alt+Shift+Space"],
    ["cmd+option+7", "Alt+Super+Digit7", "Alt+Super+7"],
    ["Control+Esc", "Control+Escape", "Ctrl+Escape"],
    ["Alt+Num3", "Alt+Numpad3", "Alt+Numpad3"],
    ["Control+MediaTrackPrev", "Control+MediaTrackPrevious", "Ctrl+Previous Track"],
    ["Control+Up", "Control+ArrowUp", "Ctrl+Up"],
    ["F24", "F24", "F24"],
  ])("%s normalises to %s and shows as %s", (text, normalised, label) => {
    expect(parseShortcut(text)).toBe(normalised);
    expect(shortcutLabel(text)).toBe(label);
  });

  it.each(["Fn+K", "Control+F25", "Control+Hyper", "", "+"])("%j is not a shortcut", (text) => {
    expect(parseShortcut(text)).toBeNull();
    expect(shortcutLabel(text)).toBe(text);
  });

  it("accepts a pending key only while recording", () => {
    expect(parseShortcut("Shift+...")).toBe("Shift+...");
    expect(validShortcut("Shift+...")).toBeNull();
    expect(shortcutPreview(key("ShiftLeft", { shiftKey: true }))).toBe("Shift+...");
    expect(shortcutFromKeyEvent(key("ShiftLeft", { shiftKey: true }))).toBeNull();
    expect(shortcutFromKeyEvent(key("KeyD", { ctrlKey: true, altKey: true }))).toBe("Control+Alt+KeyD");
  });

  it("asks dictation for Ctrl, Alt or Super", () => {
    expect(hasHoldModifier("Shift+KeyA")).toBe(false);
    expect(hasHoldModifier("F8")).toBe(false);
    expect(hasHoldModifier("Super+KeyA")).toBe(true);
  });
});

describe("stored voice and dictation settings", () => {
  it("are normalised", () => {
    expect(
      normalizeVoiceSettings({ speed: 3, voice: " Nova ", shortcut: "Fn+K", languageHint: " EN-gb-variant-x ", persona: "é".repeat(500) }),
    ).toEqual({
      shortcut: "Control+Alt+Space",
      languageHint: "en-gb-varian",
      voice: "",
      speed: 1.5,
      persona: "é".repeat(400),
    });
    expect(normalizeVoiceSettings({ speed: "fast", voice: "Cedar" })).toMatchObject({ speed: 1, voice: "cedar" });
    expect(normalizeDictationSettings({ delivery: "type", enabled: 0 })).toEqual({
      shortcut: "Control+Alt+KeyD",
      language: "",
      delivery: "paste",
      enabled: true,
    });
    expect(normalizeDictationSettings({ delivery: "keystrokes", enabled: false }).enabled).toBe(false);
  });

  it.each([
    [null, null],
    [
      { supported: false, enabled: true, registered: true, shortcut: "Control+Alt+KeyD" },
      "Dictation can't type into other applications in this desktop session.",
    ],
    [
      { supported: true, enabled: false, registered: false, shortcut: "Control+Alt+KeyD" },
      "Switched off — the shortcut is not registered.",
    ],
    [
      { supported: true, enabled: true, registered: false, shortcut: "Control+Alt+KeyD" },
      "Ctrl+Alt+D is held by another application. Pick a different combination.",
    ],
    [{ supported: true, enabled: true, registered: true, shortcut: "Control+Alt+KeyD" }, null],
  ])("dictation status %j reads %j", (status, text) => {
    expect(dictationStatusText(status as never)).toBe(text);
  });
});

describe("the voice and dictation section", () => {
  let native: FakeNative;
  let container: HTMLDivElement;
  let root: Root;
  const STATUS = { ready: true, running: false, phase: "idle", message: "", shortcut: "Control+Alt+Space" };
  const DICTATION = { phase: "idle", enabled: true, supported: true, registered: true, shortcut: "Control+Alt+KeyD" };

  beforeEach(() => {
    localStorage.clear();
    native = installFakeNative();
    native.handlers.voice_get_status = () => STATUS;
    native.handlers.dictation_get_status = () => DICTATION;
    container = document.createElement("div");
    document.body.appendChild(container);
    root = createRoot(container);
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
  });

  const speedSlider = () => container.querySelector<HTMLInputElement>('[data-testid="voice-talk"] input[type="range"]')!;
  const setSpeed = (value: string) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(speedSlider(), value);
    speedSlider().dispatchEvent(new Event("input", { bubbles: true }));
  };

  it("stores an applied change and puts back the previous speed when applying fails", async () => {
    native.handlers.voice_apply_settings = ({ settings }) => ({ ...STATUS, message: `at ${(settings as { speed: number }).speed}` });
    await act(async () => {
      root.render(<VoiceSection />);
      await settle();
    });
    await act(async () => {
      setSpeed("1.25");
      await settle(10);
    });
    expect(voiceSettings.read().speed).toBe(1.25);
    expect(container.querySelector('[data-testid="voice-message"]')?.textContent).toBe("Voice preference saved.");

    native.handlers.voice_apply_settings = () => {
      throw "the relay refused the settings";
    };
    await act(async () => {
      setSpeed("0.5");
      await settle(10);
    });
    expect(speedSlider().value).toBe("1.25");
    expect(voiceSettings.read().speed).toBe(1.25);
    expect(container.querySelector('[data-testid="voice-message"]')?.textContent).toContain("The relay refused the settings");
  });

  it("refuses a dictation shortcut without Ctrl, Alt or Super and keeps recording", async () => {
    native.handlers.dictation_apply_settings = ({ settings }) => ({ ...DICTATION, shortcut: (settings as { shortcut: string }).shortcut });
    await act(async () => {
      root.render(<VoiceSection />);
      await settle();
    });
    const recorder = container.querySelector<HTMLButtonElement>('[data-testid="dictation-shortcut"]')!;
    act(() => recorder.click());
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { code: "KeyA", key: "A", shiftKey: true })));
    expect(container.querySelector('[data-testid="voice-dictate"] [role="alert"]')?.textContent).toBe(
      "Add Ctrl, Alt or Super — a bare key would be held from every app.",
    );
    expect(recorder.getAttribute("aria-pressed")).toBe("true");
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent("keydown", { code: "KeyJ", key: "j", ctrlKey: true, altKey: true }));
      await settle(10);
    });
    expect(recorder.getAttribute("aria-pressed")).toBe("false");
    expect(dictationSettings.read().shortcut).toBe("Control+Alt+KeyJ");
    expect(native.invocations("dictation_apply_settings").at(-1)).toMatchObject({ settings: { shortcut: "Control+Alt+KeyJ" } });
  });

  it("applies the stored settings at start and after a change made elsewhere, once each", async () => {
    native.handlers.voice_apply_settings = () => STATUS;
    native.handlers.dictation_apply_settings = () => DICTATION;
    const stop = startApplyingVoiceSettings();
    await settle();
    expect(native.invocations("voice_apply_settings")).toHaveLength(1);
    expect(native.invocations("dictation_apply_settings")).toHaveLength(1);
    voiceSettings.write({ ...voiceSettings.read(), voice: "sage" });
    voiceSettings.write({ ...voiceSettings.read(), voice: "sage" });
    await settle();
    expect(native.invocations("voice_apply_settings")).toHaveLength(2);
    expect(native.invocations("voice_apply_settings")[1]).toMatchObject({ settings: { voice: "sage" } });
    stop();
    vi.restoreAllMocks();
  });
});
