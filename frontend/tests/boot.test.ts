import { beforeEach, describe, expect, it, vi } from "vitest";
import { insertText, isEditableTarget, isForThisWindow } from "../src/boot/dictationInsert";
import { nextFocusTarget } from "../src/widgets/keyboard";
import { installLinkInterceptor } from "../src/boot/linkInterceptor";
import { rootKindOf } from "../src/boot/roots";
import { classNames } from "../src/widgets/classNames";
import { placePopover } from "../src/widgets/popover";
import { clampMenu } from "../src/widgets/ContextMenu";
import { pushEscape } from "../src/widgets/escape";
import { installFakeNative, settle } from "./support/fakeNative";

describe("root by fragment", () => {
  it.each([
    ["#/shield", "shield"],
    ["#/notification", "notification"],
    ["#/quick", "quick"],
    ["#/quick/extra", "main"],
    ["#/Quick", "main"],
    ["", "main"],
  ])("%j shows %s", (hash, kind) => {
    expect(rootKindOf(hash)).toBe(kind);
  });
});

describe("link interceptor", () => {
  it("opens web and mail links outside, leaves other links alone", async () => {
    const native = installFakeNative();
    native.handlers.open_external = () => null;
    installLinkInterceptor();
    document.body.innerHTML =
      '<a id="web" href="  https://example.test/x"><span id="inner">x</span></a><a id="file" href="file:///etc/passwd">f</a><a id="rel" href="/notes">r</a>';
    const click = (id: string) => {
      const event = new MouseEvent("click", { bubbles: true, cancelable: true });
      document.getElementById(id)!.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(click("inner")).toBe(true);
    expect(click("file")).toBe(false);
    expect(click("rel")).toBe(false);
    await settle();
    expect(native.invocations("open_external")).toEqual([{ url: "  https://example.test/x" }]);
  });
});

describe("tab focus scope", () => {
  beforeEach(() => {
    document.body.innerHTML = `
      <input id="page" />
      <div role="dialog">
        <input id="a" /><button id="btn">x</button><input id="hidden" type="hidden" /><input id="ro" readonly />
        <textarea id="b"></textarea><div id="c" contenteditable="true"></div><input id="skip" tabindex="-1" />
      </div>`;
    // jsdom has no layout; every element counts as visible here.
    vi.spyOn(HTMLElement.prototype, "getClientRects").mockReturnValue([{}] as unknown as DOMRectList);
  });

  it("cycles through the dialog's text fields only, wrapping at both ends", () => {
    const a = document.getElementById("a")!;
    const c = document.getElementById("c")!;
    expect(nextFocusTarget(a, false)?.id).toBe("b");
    expect(nextFocusTarget(c, false)?.id).toBe("a");
    expect(nextFocusTarget(a, true)?.id).toBe("c");
    expect(nextFocusTarget(document.getElementById("btn"), false)?.id).toBe("a");
    expect(nextFocusTarget(document.body, true)?.id).toBe("c");
  });
});

describe("dictation insertion", () => {
  it("accepts requests for this window or for every window", () => {
    expect(isForThisWindow(null, "main")).toBe(true);
    expect(isForThisWindow("main", "main")).toBe(true);
    expect(isForThisWindow("quick", "main")).toBe(false);
    expect(isForThisWindow("main", null)).toBe(false);
  });

  it("rebuilds the value around the selection when the editing command is refused", () => {
    document.body.innerHTML = '<input id="f" value="Hello world" /><input id="n" type="number" /><textarea id="d" disabled></textarea>';
    const field = document.getElementById("f") as HTMLInputElement;
    const events: string[] = [];
    field.addEventListener("input", () => events.push(field.value));
    document.execCommand = () => false;
    field.setSelectionRange(6, 11);
    expect(insertText(field, "there")).toBe(true);
    expect(field.value).toBe("Hello there");
    expect(field.selectionStart).toBe(11);
    expect(events).toEqual(["Hello there"]);
    expect(isEditableTarget(document.getElementById("n"))).toBe(false);
    expect(isEditableTarget(document.getElementById("d"))).toBe(false);
  });
});

describe("interaction primitives", () => {
  it("classNames joins, flattens and skips", () => {
    expect(classNames("a", false, null, 0, ["b", ["c", undefined]], "")).toBe("a 0 b c");
  });

  it("Escape closes only the top-most overlay", () => {
    const closed: string[] = [];
    const lower = pushEscape(() => closed.push("lower"));
    const upper = pushEscape(() => closed.push("upper"));
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect(closed).toEqual(["upper"]);
    upper();
    lower();
  });

  it("a popover without room below opens above; all stay inside the window", () => {
    const win = { width: 1000, height: 800 };
    const below = placePopover({ left: 10, top: 100, width: 100, height: 30 }, { width: 200, height: 200 }, win, "left", "fixed", 200);
    expect(below).toMatchObject({ top: 134, left: 10, flipped: false });
    const above = placePopover({ left: 950, top: 700, width: 40, height: 30 }, { width: 200, height: 200 }, win, "right", "fixed", 200);
    expect(above).toMatchObject({ top: 496, left: 790, flipped: true });
  });

  it("a context menu near the corner is pulled back inside", () => {
    expect(clampMenu(990, 790, { width: 200, height: 150 }, { width: 1000, height: 800 })).toEqual({ left: 792, top: 642 });
  });
});
