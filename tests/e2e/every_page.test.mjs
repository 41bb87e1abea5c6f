// Every page and the main dialogs of the real window as a demanding user meets them:
// each control a pointer can hit is reached by the keys alone (the sign-in gate and
// the tour included) with the focus shown, and the focus is never left on the body
// when an overlay closes; every text is readable against its background in the light
// theme and the dark; opening a page changes the look of no other; and in each
// translation no English word of the program's own shows.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";

import { focusShown, lookChanges, lookOf, lowContrastTexts, unreachedControls } from "./audits.mjs";
import { waitFor } from "./harness.mjs";
import {
  click,
  focusedElement,
  focusedIs,
  isPresent,
  KEYS,
  localToday,
  pressKeys,
  pressUntil,
  testId,
  typeKeys,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { PASSWORD, startRig } from "./rig.mjs";
import { setTheme, settle } from "./screens.mjs";
import { closeSettings, openSettingsSection } from "./settings.mjs";

const ACCOUNT = { email: "ada@example.com", password: PASSWORD, displayName: "Ada Lovelace" };
const PAGES = [
  "today",
  "hub",
  "calendar",
  "companion",
  "tasks",
  "notes",
  "folders",
  "flashcards",
  "finance",
  "focus",
  "habits",
  "checkins",
  "automations",
  "files",
  "terminals",
];
const SHELL = ["[data-testid=sidebar]", ".title-bar"];
const TASKS = [
  ["late", "Call the bank"],
  ["today", "Water the plants"],
  ["carried", "Post the letter"],
];
const DECK = { id: "deck-1", name: "Spanish verbs", description: "", icon: "cards", accent: "sage" };
const CARDS = [
  ["card-1", "ser", "to be"],
  ["card-2", "tener", "to have"],
  ["card-3", "hacer", "to do"],
];
const focusOnBody = (session) => session.execute("return !document.activeElement || document.activeElement === document.body;");

/** Shows the page in the focused pane and waits until what it shows stops changing. */
async function openPage(session, page) {
  await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: arguments[0] } }));`, [page]);
  await waitForVisiblePages(session, [page]);
  let last = null;
  await waitFor(`the ${page} page to settle`, async () => {
    const text = await session.execute(
      `const page = document.querySelector('[data-testid="page-' + arguments[0] + '"]'); return page ? page.innerText + page.querySelectorAll("*").length : null;`,
      [page],
    );
    // Entrance animations (a fade, a slide) run for a moment; the look is read once they are over.
    const moving = await session.execute(
      "return document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity);",
    );
    const settled = text !== null && text === last && !moving && !/Loading|Reading/.test(text);
    last = text;
    return settled || null;
  });
}

function report(problems) {
  return Object.entries(problems)
    .filter(([, list]) => list.length > 0)
    .map(([where, list]) => `${where}:\n  ${list.join("\n  ")}`)
    .join("\n");
}

async function assertAllReached(session, where) {
  const walk = await unreachedControls(session);
  assert.ok(walk.wanted > 0, `${where}: no controls found`);
  assert.deepEqual(walk.missing, [], `${where}: controls the keys never reach`);
}

/** Words of the program's texts: the string literals of the given locale files, in lower case. */
function wordsOf(files) {
  const words = new Set();
  for (const file of files) {
    const source = readFileSync(file, "utf8").replace(/^import .*$/gm, "");
    for (const [, literal] of source.matchAll(/"((?:[^"\\]|\\.)*)"/g)) {
      for (const word of literal.replace(/\{\{[^}]*\}\}/g, " ").match(/\p{L}{3,}/gu) ?? []) words.add(word.toLowerCase());
    }
  }
  return words;
}

const LOCALES = join(dirname(fileURLToPath(import.meta.url)), "../../frontend/src/locales");
const englishFiles = () =>
  readdirSync(LOCALES)
    .filter((name) => /^en.*\.ts$/.test(name))
    .map((name) => join(LOCALES, name));
const languageFiles = (code) => readdirSync(join(LOCALES, code)).map((name) => join(LOCALES, code, name));

describe("every page by keyboard, in contrast, in its own look and words", () => {
  let rig;
  let session;

  before(async () => {
    rig = await startRig([ACCOUNT], { firstRun: true });
    session = await rig.start();
  });

  after(async () => {
    await rig?.stop();
  });

  it("reaches every control of the sign-in gate by keyboard, and signs in with the keys alone", async () => {
    await waitFor("the sign-in screen", () => isPresent(session, testId("sign-in-gate")));
    await assertAllReached(session, "the sign-in gate");

    // F6 reaches the mode switch; the arrows and Enter choose Register, whose controls are all reached too.
    await pressUntil(session, KEYS.f6, "the mode switch", focusedIs(session, "sign-in-mode-login"), 6);
    assert.equal(await focusShown(session), true);
    await pressKeys(session, KEYS.right);
    await pressKeys(session, KEYS.enter);
    await waitFor("the register form", () => isPresent(session, testId("sign-in-display-name")));
    await assertAllReached(session, "the register form");
    await pressKeys(session, KEYS.left);
    await pressKeys(session, KEYS.enter);
    await waitFor("the log-in form", async () => !(await isPresent(session, testId("sign-in-display-name"))));

    // Tab walks the two fields; the arrows go on to Show password, Remember me and Log in.
    await pressKeys(session, KEYS.tab);
    assert.equal(await focusedElement(session), "sign-in-email");
    await typeKeys(session, ACCOUNT.email);
    await pressKeys(session, KEYS.tab);
    assert.equal(await focusedElement(session), "sign-in-password");
    await typeKeys(session, ACCOUNT.password);
    for (const expected of ["Show password", "sign-in-remember", "sign-in-submit"]) {
      await pressKeys(session, KEYS.down);
      assert.equal(await focusedElement(session), expected);
      assert.equal(await focusShown(session), true, expected);
    }
    await pressKeys(session, KEYS.enter);
    await waitForSessionState(session, "signed-in");
  });

  it("reaches every control of the tour, and leaves the focus on the page when it ends", async () => {
    await waitFor("the tour", () => isPresent(session, ".tour"));
    await assertAllReached(session, "the tour");
    await pressKeys(session, KEYS.escape);
    await waitFor("the tour to close", async () => !(await isPresent(session, ".tour")));
    await waitFor("the focus on the page", async () => !(await focusOnBody(session)));
    assert.equal(await focusShown(session), true);
  });

  it("opens each page without changing the look of the shell or of any other page", async () => {
    // Tasks of today, one of them late, and one carried over, and a deck with cards due: the rows, badges and
    // counts they bring are read too.
    const today = await localToday(session);
    const yesterday = await session.execute(
      "const d = new Date(Date.now() - 86400000); return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;",
    );
    const now = Date.now();
    const starts = { late: `${today}T00:15`, today, carried: yesterday };
    for (const [id, title] of TASKS) {
      const scheduledStart = starts[id];
      const saved = await session.invoke("task_save", {
        task: { id, title, status: "todo", scheduledStart, createdAt: now, updatedAt: now, tags: [] },
      });
      assert.equal(saved.ok, true, JSON.stringify(saved.value));
    }
    const deck = await session.invoke("flashcard_deck_save", { deck: { ...DECK, createdAt: now, updatedAt: now } });
    assert.equal(deck.ok, true, JSON.stringify(deck.value));
    for (const [id, front, back] of CARDS) {
      const card = { id, deckId: DECK.id, front, back, state: "review", dueDate: now - 3600000, intervalDays: 1, ease: 2.5, reps: 1 };
      const saved = await session.invoke("flashcard_card_save", { card: { ...card, lapses: 0, createdAt: now, updatedAt: now } });
      assert.equal(saved.ok, true, JSON.stringify(saved.value));
    }
    // An unread notification, so that the title bar's bell shows its count on every page
    // (a reminder of the late task brings one only in the minutes after its start).
    const notified = await session.invoke("notification_save", {
      notification: { id: "ntf-every-page", kind: "tasks", title: "Call the bank is late", body: "", read: false, createdAt: now, updatedAt: now },
    });
    assert.equal(notified.ok, true, JSON.stringify(notified.value));
    // The window reads its tasks when it starts; these were written behind its back.
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    const shellBefore = await Promise.all(SHELL.map((selector) => lookOf(session, selector)));
    const first = {};
    for (const page of PAGES) {
      await openPage(session, page);
      first[page] = await lookOf(session, testId(`page-${page}`));
    }
    const changes = {};
    for (const page of PAGES) {
      await openPage(session, page);
      changes[page] = lookChanges(first[page], await lookOf(session, testId(`page-${page}`)));
    }
    const shellAfter = await Promise.all(SHELL.map((selector) => lookOf(session, selector)));
    SHELL.forEach((selector, index) => (changes[selector] = lookChanges(shellBefore[index], shellAfter[index])));
    assert.equal(report(changes), "", "looks changed by opening other pages");
  });

  it("reaches every control of every page by keyboard, with the focus shown", async () => {
    const missing = {};
    for (const page of PAGES) {
      await openPage(session, page);
      missing[page] = (await unreachedControls(session)).missing;
      await session.execute("document.activeElement?.blur();");
      await pressKeys(session, KEYS.f6);
      const shown = await focusShown(session);
      if (shown !== true) missing[page].push(shown);
    }
    assert.equal(report(missing), "", "controls the keys never reach");
  });

  it("reaches every control of the settings and of search, and gives the focus back when they close", async () => {
    const missing = {};
    await openPage(session, "today");
    await openSettingsSection(session, "ui");
    const sections = await session.execute(
      `return [...document.querySelectorAll('[data-testid^="settings-nav-"]')].map((item) => item.dataset.testid.slice("settings-nav-".length));`,
    );
    for (const section of sections) {
      await click(session, testId(`settings-nav-${section}`));
      await waitFor(`the ${section} settings`, () =>
        session.execute(`return document.querySelector('[data-testid="settings-nav-${section}"]')?.getAttribute("aria-current") !== null;`),
      );
      missing[`settings ▸ ${section}`] = (await unreachedControls(session)).missing;
    }
    await pressKeys(session, KEYS.escape);
    await waitFor("the settings to close", async () => !(await isPresent(session, ".settings-dialog")));
    await waitFor("the focus back in the window", async () => !(await focusOnBody(session)));

    await pressKeys(session, KEYS.control, "k");
    await waitFor("search to open", () => isPresent(session, testId("search-panel")));
    await typeKeys(session, "a");
    missing.search = (await unreachedControls(session)).missing;
    await pressKeys(session, KEYS.escape);
    await waitFor("search to close", async () => !(await isPresent(session, testId("search-panel"))));
    await waitFor("the focus back in the window", async () => !(await focusOnBody(session)));
    assert.equal(report(missing), "", "controls the keys never reach");
  });

  it("reads every text of every page at 4.5:1 or better (3:1 when large), light and dark", async () => {
    const failures = {};
    for (const dark of [false, true]) {
      await setTheme(session, dark);
      // Colours ease into the new theme for a moment.
      await settle(session, ".workspace-area");
      for (const page of PAGES) {
        await openPage(session, page);
        failures[`${page} (${dark ? "dark" : "light"})`] = await lowContrastTexts(session, "#root");
      }
    }
    await setTheme(session, false);
    assert.equal(report(failures), "", "texts under the contrast they need");
  });

  it("shows no English word of the program's own on any page in the four translations", async () => {
    const english = wordsOf(englishFiles());
    // The user's own words (the account's name, the tasks' titles) stay as they were written.
    const ownWords = [ACCOUNT.displayName, ACCOUNT.email, DECK.name, ...TASKS.map(([, title]) => title), ...CARDS.flat()];
    const own = new Set(
      ownWords
        .join(" ")
        .toLowerCase()
        .match(/\p{L}{3,}/gu),
    );
    const found = {};
    for (const code of ["de", "fr", "es", "it"]) {
      const translated = wordsOf(languageFiles(code));
      // Day and month names come from the language's own calendar data.
      for (let month = 0; month < 12; month += 1) {
        for (const style of ["long", "short"]) {
          const date = new Date(2026, month, 1 + month);
          for (const word of new Intl.DateTimeFormat(code, { month: style, weekday: style }).format(date).match(/\p{L}{3,}/gu) ?? [])
            translated.add(word.toLowerCase());
        }
      }
      const foreign = new Set([...english].filter((word) => !translated.has(word) && !own.has(word)));
      await openSettingsSection(session, "ui");
      await click(session, `${testId("language-select")} option[value="${code}"]`);
      await waitFor(`the window in ${code}`, () => session.execute(`return document.documentElement.lang === arguments[0];`, [code]));
      await closeSettings(session);
      for (const page of PAGES) {
        await openPage(session, page);
        // The integrations' names and descriptions are the server's catalogue, in the server's words.
        const text = await session.execute(
          "const root = document.getElementById('root').cloneNode(true); root.querySelectorAll('.integration-card').forEach((card) => card.remove()); document.body.append(root); root.style.position = 'fixed'; const text = root.innerText; root.remove(); return text;",
        );
        const words = new Set((text.match(/\p{L}{3,}/gu) ?? []).filter((word) => foreign.has(word.toLowerCase())));
        found[`${page} (${code})`] = [...words];
      }
    }
    assert.equal(report(found), "", "English words in a translated window");
  });
});
