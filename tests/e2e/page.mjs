// Reading and driving the front end of a WebDriver session by its data-testids.
import { writeFileSync } from "node:fs";

import { waitFor } from "./harness.mjs";

export const testId = (id) => `[data-testid="${id}"]`;

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** The first element matching the CSS selector, as a WebDriver element id. */
export async function find(session, selector) {
  return (await session.post("/element", { using: "css selector", value: selector }))[ELEMENT];
}

function whenUsable(session, selector) {
  return waitFor(`${selector} to be shown and enabled`, async () => {
    const id = await find(session, selector);
    return (await session.get(`/element/${id}/enabled`)) && (await session.get(`/element/${id}/displayed`)) && id;
  });
}

export async function click(session, selector) {
  const element = await whenUsable(session, selector);
  await session.post(`/element/${element}/click`);
}

/** Replaces the content of a text field with `text`, as typed keys. */
export async function typeInto(session, selector, text) {
  const element = await whenUsable(session, selector);
  // WebKit's driver does not scroll a field into view before clearing it.
  await session.execute("document.querySelector(arguments[0]).scrollIntoView({ block: 'center' });", [selector]);
  // A form may fill in its default just after the field shows, between the clear and
  // the keys; the keys then land after that default, and the field is typed again.
  for (let attempt = 0; attempt < 3; attempt += 1) {
    await session.post(`/element/${element}/clear`);
    await session.post(`/element/${element}/value`, { text });
    const value = await session.execute("return document.querySelector(arguments[0]).value;", [selector]);
    if (typeof value !== "string" || value === text || !value.endsWith(text)) return;
  }
}

export function isPresent(session, selector) {
  return session.execute("return document.querySelector(arguments[0]) !== null;", [selector]);
}

export function textOf(session, selector) {
  return session.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", [selector]);
}

/** The main root's session state: "checking", "signed-in" or "signed-out". */
export function sessionState(session) {
  return session.execute(
    "const root = document.querySelector('[data-testid=\"zintra-root\"]'); return root ? root.dataset.session : null;",
  );
}

export function waitForSessionState(session, state, timeoutMs) {
  return waitFor(`the session to be ${state}`, async () => (await sessionState(session)) === state, timeoutMs);
}

/** Kinds of the pages that are on screen now (hidden tabs stay mounted but are not shown). */
export function visiblePages(session) {
  return session.execute(`
    return [...document.querySelectorAll('[data-testid="pane"] [data-testid^="page-"]')]
      .filter((page) => page.getClientRects().length > 0 && getComputedStyle(page).visibility !== "hidden")
      .map((page) => page.dataset.testid.slice("page-".length));`);
}

export function waitForVisiblePages(session, kinds) {
  const wanted = JSON.stringify(kinds);
  return waitFor(`the pages ${wanted} to be shown`, async () => JSON.stringify(await visiblePages(session)) === wanted);
}

/** Saves a PNG of the window's viewport. */
export async function screenshot(session, file) {
  writeFileSync(file, Buffer.from(await session.get("/screenshot"), "base64"));
  return file;
}

/** Runs mouse steps that begin on the middle of the first element matching the selector. */
async function mouseOn(session, selector, steps) {
  const element = await waitFor(`${selector} to appear`, () => find(session, selector));
  await session.post("/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [{ type: "pointerMove", origin: { [ELEMENT]: element }, x: 0, y: 0 }, ...steps],
      },
    ],
  });
}

/** A right click on the element, as the user's mouse would make it. */
export function rightClick(session, selector) {
  return mouseOn(session, selector, [
    { type: "pointerDown", button: 2 },
    { type: "pointerUp", button: 2 },
  ]);
}

/** Drags the element sideways by `dx` pixels with the left button, in two moves. */
export function dragBy(session, selector, dx) {
  const half = {
    type: "pointerMove",
    origin: "pointer",
    x: Math.round(dx / 2),
    y: 0,
    duration: 100,
  };
  return mouseOn(session, selector, [{ type: "pointerDown", button: 0 }, half, half, { type: "pointerUp", button: 0 }]);
}

/** Presses keys together and lets them go, e.g. pressKeys(session, KEYS.control, KEYS.right). */
export async function pressKeys(session, ...keys) {
  await session.post("/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [...keys.map((value) => ({ type: "keyDown", value })), ...[...keys].reverse().map((value) => ({ type: "keyUp", value }))],
      },
    ],
  });
}

export const KEYS = {
  control: "\uE009",
  shift: "\uE008",
  alt: "\uE00A",
  escape: "\uE00C",
  enter: "\uE007",
  tab: "\uE004",
  home: "\uE011",
  end: "\uE010",
  left: "\uE012",
  up: "\uE013",
  right: "\uE014",
  down: "\uE015",
  f6: "\uE036",
  f10: "\uE03A",
};

/** Types the text key by key into whatever has the focus. */
export async function typeKeys(session, text) {
  for (const key of text) await pressKeys(session, key);
}

/** Types the text in one request: each key pressed and released in turn, as fast as the driver goes. */
export async function typeText(session, text) {
  const actions = [...text].flatMap((value) => [
    { type: "keyDown", value },
    { type: "keyUp", value },
  ]);
  await session.post("/actions", {
    actions: [{ type: "key", id: "keyboard", actions }],
  });
}

/** The data-testid (else the text) of the focused element. */
export function focusedElement(session) {
  return session.execute(`
    const e = document.activeElement;
    if (!e || e === document.body) return null;
    return e.dataset.testid ?? e.getAttribute("aria-label") ?? e.textContent.trim();`);
}

export const focusInside = (session, selector) =>
  session.execute("return document.activeElement?.closest(arguments[0]) !== null;", [selector]);

export const focusedIs = (session, wanted) => async () => (await focusedElement(session)) === wanted;

/** Presses the key until the focus is where `reached` says, at most `limit` times. */
export async function pressUntil(session, key, what, reached, limit = 12) {
  for (let i = 0; i < limit; i += 1) {
    if (await reached()) return;
    await pressKeys(session, key);
  }
  if (!(await reached())) throw new Error(`${what} after ${limit} presses; the focus is on ${await focusedElement(session)}`);
}

/** The position and size of the first element matching the selector, in viewport pixels. */
export function boxOf(session, selector) {
  return session.execute(
    "const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };",
    [selector],
  );
}

/** The page's local date, as "YYYY-MM-DD". */
export const localToday = (session) =>
  session.execute(
    "const d = new Date(); return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;",
  );

/** The records a list command answers with, through the bridge; a failed command fails the test. */
export async function listed(session, command) {
  const answer = await session.invoke(command);
  if (!answer.ok) throw new Error(`${command} failed: ${JSON.stringify(answer.value)}`);
  return answer.value;
}
