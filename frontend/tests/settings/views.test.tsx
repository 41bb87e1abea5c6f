import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import ReleaseNotes from "../../src/updates/ReleaseNotes";
import { UpdateBanner } from "../../src/updates/UpdateBanner";
import { checkForUpdate, resetUpdates } from "../../src/updates/updateStore";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
let native: FakeNative;
beforeEach(() => {
  localStorage.clear();
  native = installFakeNative();
  resetUpdates();
  container = document.createElement("div");
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

const offer = (version: string) => ({ version, currentVersion: "1.1.0", notes: "", date: null });
const banner = () => container.querySelector('[data-testid="update-banner"]');

describe("the update banner", () => {
  it("stays hidden for a dismissed version until another one is offered", async () => {
    native.handlers["plugin:updater|check"] = () => offer("1.2.0");
    act(() => root.render(<UpdateBanner />));
    await act(async () => void (await checkForUpdate({ silent: true })));
    expect(banner()?.textContent).toContain("Zintra v1.2.0 is available");
    act(() => (container.querySelector('[aria-label="Dismiss update notification"]') as HTMLButtonElement).click());
    expect(banner()).toBeNull();
    await act(async () => void (await checkForUpdate({ silent: true })));
    expect(banner()).toBeNull();
    native.handlers["plugin:updater|check"] = () => offer("1.2.1");
    await act(async () => void (await checkForUpdate({ silent: true })));
    expect(banner()?.textContent).toContain("Zintra v1.2.1 is available");
  });

  it("is hidden while checking and for a failed check", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    native.handlers["plugin:updater|check"] = () => {
      throw "offline";
    };
    act(() => root.render(<UpdateBanner />));
    await act(async () => void (await checkForUpdate({ silent: false })));
    expect(banner()).toBeNull();
  });
});

describe("release notes", () => {
  it("render Markdown with check boxes, and raw HTML never as markup", async () => {
    await act(async () => {
      root.render(
        <ReleaseNotes
          markdown={
            '- [x] Done\n- [ ] Later\n\n<img src=x onerror="alert(1)"><script>alert(2)</script>\n\n[bad](javascript:alert(3)) **bold**'
          }
        />,
      );
      await settle();
    });
    const boxes = [...container.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')];
    expect(boxes.map((box) => box.checked)).toEqual([true, false]);
    expect(boxes.every((box) => box.disabled)).toBe(true);
    expect(container.querySelector("img, script")).toBeNull();
    expect(container.querySelector("a")?.getAttribute("href") ?? "").not.toContain("javascript");
    expect(container.querySelector("strong")?.textContent).toBe("bold");
  });
});
