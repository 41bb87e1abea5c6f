import { beforeEach, describe, expect, it, vi } from "vitest";
import { handleNavigationKey } from "../src/widgets/keyboardNavigation";
import { nextActiveIndex } from "../src/search/SearchPanel";
import { focusHomeIfLost } from "../src/widgets/focusReturn";

const press = (key: string, options: KeyboardEventInit = {}) => {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...options });
  (document.activeElement ?? document.body).dispatchEvent(event);
  handleNavigationKey(event);
  return event;
};
const focusedId = () => (document.activeElement as HTMLElement | null)?.id;
const focus = (id: string) => document.getElementById(id)!.focus();

beforeEach(() => {
  // jsdom has no layout; every element counts as visible here.
  vi.spyOn(HTMLElement.prototype, "getClientRects").mockReturnValue([{}] as unknown as DOMRectList);
  document.body.innerHTML = `
    <header data-region data-arrows="horizontal">
      <button id="back">Back</button>
      <div role="tab" tabindex="-1" id="slot1" aria-selected="false">One<button id="close1" data-arrows-skip>x</button></div>
      <div role="tab" tabindex="-1" id="slot2" aria-selected="true">Two</div>
      <button id="off" disabled>Off</button>
    </header>
    <nav data-region data-arrows="vertical">
      <button id="today">Today</button>
      <button id="tasks" aria-current="page">Tasks</button>
      <div data-arrows="horizontal" role="radiogroup">
        <button id="light" role="radio" aria-checked="false">Light</button>
        <button id="dark" role="radio" aria-checked="true">Dark</button>
      </div>
      <input id="name" />
      <select id="lang"><option>en</option></select>
    </nav>
    <main data-region><button id="page">Page</button></main>`;
});

describe("keyboard navigation", () => {
  it("moves along a row with the arrows, skipping inner and disabled buttons, wrapping at the ends", () => {
    focus("back");
    press("ArrowRight");
    expect(focusedId()).toBe("slot1");
    press("ArrowRight");
    expect(focusedId()).toBe("slot2");
    press("ArrowRight");
    expect(focusedId()).toBe("back");
    press("ArrowLeft");
    expect(focusedId()).toBe("slot2");
    press("Home");
    expect(focusedId()).toBe("back");
    // Up and Down do not belong to a row.
    expect(press("ArrowDown").defaultPrevented).toBe(false);
  });

  it("treats a nested group as one stop, entered at its current item", () => {
    focus("tasks");
    press("ArrowDown");
    expect(focusedId()).toBe("dark");
    press("ArrowLeft");
    expect(focusedId()).toBe("light");
    press("ArrowDown");
    expect(focusedId()).toBe("name");
    press("ArrowUp");
    expect(focusedId()).toBe("dark");
  });

  it("leaves the keys that text fields and lists need to them", () => {
    focus("name");
    expect(press("ArrowLeft").defaultPrevented).toBe(false);
    focus("lang");
    expect(press("ArrowDown").defaultPrevented).toBe(false);
    expect(focusedId()).toBe("lang");
  });

  it("cycles the regions with F6, landing on each region's current item", () => {
    focus("page");
    press("F6");
    expect(focusedId()).toBe("slot2");
    press("F6");
    expect(focusedId()).toBe("tasks");
    press("F6", { shiftKey: true });
    expect(focusedId()).toBe("slot2");
    (document.activeElement as HTMLElement).blur();
    press("F6");
    expect(focusedId()).toBe("slot2");
  });

  it("moves on from a region nested in another instead of entering it again", () => {
    document.querySelector("main")!.innerHTML = `
      <section data-region><button id="view" class="is-active">Week</button></section>
      <section data-region><button id="grid">Grid</button></section>`;
    focus("view");
    press("F6");
    expect(focusedId()).toBe("grid");
    press("F6");
    expect(focusedId()).toBe("slot2");
  });

  it("presses focused tabs with Enter and Space, and opens the context menu from the keyboard", () => {
    const clicks: string[] = [];
    const menus: string[] = [];
    document.getElementById("slot1")!.addEventListener("click", () => clicks.push("slot1"));
    document.getElementById("slot1")!.addEventListener("contextmenu", () => menus.push("slot1"));
    focus("slot1");
    press("Enter");
    press(" ");
    press("F10", { shiftKey: true });
    press("ContextMenu");
    expect(clicks).toEqual(["slot1", "slot1"]);
    expect(menus).toEqual(["slot1", "slot1"]);
  });

  it("leaves a nested grid at its edge for the next stop of the group around it, and never wraps inside it", () => {
    document.querySelector("main")!.innerHTML = `
      <div data-arrows="vertical">
        <input id="find" />
        <div data-arrows="both"><button id="pin1">A</button><button id="pin2">B</button></div>
        <div data-arrows="both"><button id="app1">C</button><button id="app2">D</button></div>
      </div>`;
    focus("pin1");
    press("ArrowDown");
    expect(focusedId()).toBe("pin2");
    press("ArrowDown");
    expect(focusedId()).toBe("app1");
    press("ArrowUp");
    expect(focusedId()).toBe("pin2");
    press("ArrowUp");
    expect(focusedId()).toBe("pin1");
    press("ArrowUp");
    expect(focusedId()).toBe("find");
    // Sideways the outer column takes nothing: the grid keeps its edge instead of wrapping.
    focus("app2");
    expect(press("ArrowRight").defaultPrevented).toBe(true);
    expect(focusedId()).toBe("app2");
  });

  it("moves on from a button that sits on a card, instead of back onto the card", () => {
    document.querySelector("main")!.innerHTML = `
      <div data-arrows="both">
        <div role="button" tabindex="0" id="card1">One<button id="connect1">Connect</button></div>
        <div role="button" tabindex="0" id="card2">Two</div>
      </div>`;
    focus("card1");
    press("ArrowRight");
    expect(focusedId()).toBe("connect1");
    press("ArrowRight");
    expect(focusedId()).toBe("card2");
  });

  it("lets Tab move between regions only where the page has no text field for it to walk", () => {
    document.getElementById("name")!.remove();
    focus("page");
    expect(press("Tab").defaultPrevented).toBe(true);
    expect(focusedId()).toBe("slot2");
    press("Tab", { shiftKey: true });
    expect(focusedId()).toBe("page");
    document.querySelector("nav")!.insertAdjacentHTML("beforeend", '<input id="note" />');
    expect(press("Tab").defaultPrevented).toBe(false);
    expect(focusedId()).toBe("page");
  });

  it("does nothing for a key a widget already handled", () => {
    focus("back");
    const event = new KeyboardEvent("keydown", { key: "ArrowRight", cancelable: true });
    event.preventDefault();
    handleNavigationKey(event);
    expect(focusedId()).toBe("back");
  });
});

describe("search results", () => {
  it.each([
    ["ArrowDown", 0, 3, 1],
    ["ArrowDown", 2, 3, 2],
    ["ArrowUp", 0, 3, 0],
    ["Home", 2, 3, 0],
    ["End", 0, 3, 2],
    ["ArrowDown", 0, 0, null],
    ["a", 1, 3, null],
  ])("%s from %i of %i highlights %s", (key, index, count, expected) => {
    expect(nextActiveIndex(key, index, count)).toBe(expected);
  });
});

describe("focus after an overlay closes", () => {
  it("goes to the shown page's first region when nothing took it back, or stays in a dialog still open", async () => {
    document.body.insertAdjacentHTML(
      "beforeend",
      `<div data-focus-home><section data-region><button id="first">First</button></section></div>
       <div id="hint"><button id="dismiss">Dismiss</button></div>`,
    );
    focus("dismiss");
    document.getElementById("hint")!.remove();
    focusHomeIfLost();
    await vi.waitFor(() => expect(focusedId()).toBe("first"));

    // With a dialog open the focus stays in it: a menu closing inside it does not send the focus to the page behind.
    document.body.insertAdjacentHTML(
      "beforeend",
      `<div role="dialog"><button id="inDialog">Done</button><div id="menu"><button id="item">Item</button></div></div>`,
    );
    focus("item");
    document.getElementById("menu")!.remove();
    focusHomeIfLost();
    await vi.waitFor(() => expect(focusedId()).toBe("inDialog"));

    // Focus that something else took is left where it is.
    focus("first");
    focusHomeIfLost();
    await new Promise((resolve) => requestAnimationFrame(resolve));
    expect(focusedId()).toBe("first");
  });
});
