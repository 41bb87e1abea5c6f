// Flashcards in the real window, used as a person would: a deck created, two
// cards added (one with a formula and a picture), a study session graded with
// the keyboard alone, the statistics, and the same due counts after a restart;
// against the real server, cards drafted on a topic by its assistant.
// Pictures of the study view and the statistics, light and dark, go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { providerReceived, realAssistant, scriptProvider } from "./backend.mjs";
import { waitFor } from "./harness.mjs";
import {
  click,
  isPresent,
  KEYS,
  listed,
  pressKeys,
  testId,
  textOf,
  typeInto,
  typeKeys,
  waitForSessionState,
  waitForVisiblePages,
} from "./page.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { clickText, picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = {
  email: "cards@example.com",
  password: PASSWORD,
  displayName: "Card person",
};
const PAGE = testId("page-flashcards");
// A 24 × 24 red square.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAABgAAAAYCAIAAABvFaqvAAAAH0lEQVR4nGO44OBAFcQwatCoQaMGjRo0atCoQQNvEADSfPQfpbgxmAAAAABJRU5ErkJggg==";

async function openFlashcards(session) {
  await session.execute(`window.dispatchEvent(new CustomEvent("zintra:navigate", { detail: { page: "flashcards" } }));`);
  await waitForVisiblePages(session, ["flashcards"]);
  await waitFor("the decks to load", () => session.execute(`return document.querySelector('${PAGE}')?.dataset.loaded === "true";`));
}

const focusField = (session, id) => session.execute(`document.querySelector('${testId(id)}').focus();`);
const pressed = async (session, key) => pressKeys(session, key);

async function pasteImage(session, field) {
  await session.execute(
    `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     const data = new DataTransfer();
     data.items.add(new File([bytes], "square.png", { type: "image/png" }));
     const input = document.querySelector(arguments[1]);
     input.files = data.files;
     input.dispatchEvent(new Event("change", { bubbles: true }));`,
    [PNG, testId(`${field}-file`)],
  );
}

/** Opens the deck's card editor, from the deck list or its browser, on drafting cards with the assistant. */
async function openDraftingEditor(session) {
  if (!(await isPresent(session, testId("deck-browser")))) await click(session, testId("deck-row"));
  await waitFor("the deck's browser", () => isPresent(session, testId("deck-browser")));
  await session.execute("document.activeElement?.blur();");
  await pressKeys(session, KEYS.control, "n");
  await waitFor("the card editor", () => isPresent(session, testId("card-editor")));
  await clickText(session, ".card-editor__header button", "Write these with AI");
}

async function draftCards(session) {
  await waitFor("the drafting button to take the request", async () => {
    if (!(await session.execute(`return document.querySelector('${testId("ai-submit")}')?.disabled === false;`))) return false;
    await click(session, testId("ai-submit"));
    return true;
  });
}

const dueText = (session) => textOf(session, `${PAGE} ${testId("deck-due")}`);

describe("flashcards in the real window", () => {
  let rig;
  let session;
  let dueBefore;

  before(async () => {
    ({ rig, session } = await startSignedIn([ACCOUNT]));
    await waitForVisiblePages(session, ["today"]);
    await clickText(session, ".pane-hint button", "Dismiss");
  });

  after(async () => {
    await rig?.stop();
  });

  it("creates a deck by hand", async () => {
    await openFlashcards(session);
    await click(session, testId("new-deck"));
    await click(session, testId("deck-mode"));
    await typeInto(session, testId("deck-name"), "Italian");
    await click(session, ".sheet__footer .button--primary");
    await waitFor("the deck's row", () => isPresent(session, testId("deck-row")));
    const [deck] = await waitFor("the deck to be saved", async () => {
      const decks = await listed(session, "flashcard_decks_list");
      return decks.length === 1 ? decks : null;
    });
    assert.equal(deck.name, "Italian");
    assert.equal(deck.icon, "cards");
    assert.equal(deck.accent, "sage");
  });

  it("adds a card with a formula and a picture, and a second one, from the keyboard", async () => {
    await click(session, testId("deck-row"));
    await waitFor("the deck's browser", () => isPresent(session, testId("deck-browser")));
    await session.execute("document.activeElement?.blur();");
    await pressKeys(session, KEYS.control, "n");
    await waitFor("the card editor", () => isPresent(session, testId("card-editor")));

    await focusField(session, "card-front");
    await typeKeys(session, "Square of $x^2$ ");
    await waitFor("the formula node", () => isPresent(session, `${testId("card-front")} .card-math .katex`));
    // The formula's typeface comes from the program's own embedded files.
    await waitFor("KaTeX's typeface", () =>
      session.execute(
        `return [...document.fonts].some((face) => face.family.replace(/"/g, "") === "KaTeX_Math" && face.status === "loaded");`,
      ),
    );
    await pasteImage(session, "card-front");
    await waitFor("the picture", () => isPresent(session, `${testId("card-front")} .card-image img`));
    await focusField(session, "card-back");
    await typeKeys(session, "the square");
    await pressKeys(session, KEYS.control, KEYS.enter);
    await waitFor("the toast", () => isPresent(session, ".card-editor__toast"));

    // Keep adding: the next question goes into Front, where the focus is again.
    await waitFor("the focus back in Front", () =>
      session.execute(`return document.activeElement?.closest('${testId("card-front")}') !== null;`),
    );
    // Off a Mac the save key is Control.
    assert.match(await textOf(session, ".card-editor__shortcuts"), /Ctrl ⏎/);
    await typeKeys(session, "ciao");
    await focusField(session, "card-back");
    await typeKeys(session, "hello");
    await pressKeys(session, KEYS.control, KEYS.enter);
    await waitFor(
      "the second card in the list",
      async () => (await session.execute(`return document.querySelectorAll('${testId("card-row")}').length;`)) === 2,
    );
    await pressKeys(session, KEYS.escape);
    await waitFor("the editor to close", async () => !(await isPresent(session, testId("card-editor"))));

    const cards = await waitFor("both cards to be saved", async () => {
      const list = await listed(session, "flashcard_cards_list");
      return list.length === 2 ? list : null;
    });
    const square = cards.find((card) => card.back.includes("the square"));
    assert.match(square.front, /<span data-latex="x\^2" data-display="false" class="card-math">x\^2<\/span>/);
    assert.match(square.front, /<img src="zintra-img:\/\/[^"]+" alt="square.png">/);
    assert.ok(cards.every((card) => card.state === "new"));
  });

  it("studies the deck with the keyboard alone", async () => {
    await session.execute(`document.querySelector('${testId("deck-start")}').focus();`);
    assert.equal(await textOf(session, testId("deck-start")), "Start");
    await pressKeys(session, KEYS.enter);
    await waitFor("the session", () => isPresent(session, testId("review-card")));
    assert.equal(await textOf(session, testId("review-count")), "CARD 1 OF 2");

    // The older card comes first, with its formula and picture: flip it with Space and grade it Good with 3.
    await waitFor("the formula and the picture", () =>
      session.execute(
        `return !!document.querySelector('${testId("review-card")} .katex') && !!document.querySelector('${testId("review-card")} .card-image img');`,
      ),
    );
    await settle(session, PAGE);
    await picture(rig, "flashcards-study-light");
    await pressed(session, " ");
    await waitFor("the answer", () => isPresent(session, testId("grade-good")));
    await pressed(session, "3");
    await waitFor("the second card", async () => (await textOf(session, testId("review-count"))) === "CARD 2 OF 2");

    // 1 on the front only flips; 1 again grades Again, and the card comes back.
    await pressed(session, "1");
    await waitFor("the answer", () => isPresent(session, testId("grade-again")));
    await pressed(session, "1");
    await waitFor("the card back at the front", async () => !(await isPresent(session, testId("grade-again"))));
    await pressed(session, " ");
    await waitFor("the answer", () => isPresent(session, testId("grade-easy")));
    await pressed(session, "4");
    await waitFor("the end of the session", () => isPresent(session, testId("review-done")));
    assert.match(await textOf(session, testId("review-done")), /Done — 3 reviewed\./);

    const cards = await waitFor("the grades to be saved", async () => {
      const list = await listed(session, "flashcard_cards_list");
      return list.every((card) => card.history?.length) ? list : null;
    });
    const square = cards.find((card) => card.back.includes("the square"));
    const ciao = cards.find((card) => card.back.includes("hello"));
    assert.deepEqual(
      square.history.map((log) => log.grade),
      ["good"],
    );
    assert.equal(square.state, "learning");
    assert.deepEqual(
      ciao.history.map((log) => log.grade),
      ["again", "easy"],
    );
    assert.equal(ciao.state, "review");
    assert.equal(ciao.intervalDays, 4);
    await pressKeys(session, KEYS.enter);
    await waitFor("the overview", () => isPresent(session, testId("deck-row")));
    dueBefore = await dueText(session);
    assert.notEqual(dueBefore, "");
  });

  it("shows the statistics, and the study view and statistics in the dark", async () => {
    await clickText(session, `${PAGE} .pill-tabs__option`, "Stats");
    await waitFor("the statistics", () => isPresent(session, testId("learning-stats")));
    assert.equal(await textOf(session, ".stat-card:first-child .stat-card__value"), "3");
    await settle(session, PAGE);
    await picture(rig, "flashcards-stats-light");
    await setTheme(session, true);
    await settle(session, PAGE);
    await picture(rig, "flashcards-stats-dark");
    await clickText(session, `${PAGE} .pill-tabs__option`, "Decks");
    await click(session, testId("deck-row"));
    assert.equal(await textOf(session, testId("deck-start")), "Practice");
    await click(session, testId("deck-start"));
    await waitFor("the practice run", () => isPresent(session, testId("review-card")));
    await pressed(session, " ");
    await waitFor("the answer", () => isPresent(session, testId("grade-good")));
    await settle(session, PAGE);
    await picture(rig, "flashcards-study-dark");
    await pressKeys(session, KEYS.escape);
    await waitFor("the overview", () => isPresent(session, testId("deck-row")));
    await setTheme(session, false);
  });

  it("shows the same due counts and reviews after a restart", async () => {
    session = await rig.restart();
    await waitForSessionState(session, "signed-in");
    await waitFor("a page to show", () => session.execute(`return !!document.querySelector('[data-testid^="page-"]');`));
    await openFlashcards(session);
    await waitFor("the deck's due count", async () => (await dueText(session)) === dueBefore);
    await clickText(session, `${PAGE} .pill-tabs__option`, "Stats");
    await waitFor("the reviews", async () => (await textOf(session, ".stat-card:first-child .stat-card__value")) === "3");
  });

  it(
    "drafts cards on a topic through the server's assistant and adds the ones kept to the deck",
    { skip: !realAssistant && "the fake backend drafts no cards" },
    async () => {
      const drafted = {
        cards: [
          { front: "buongiorno", back: "good morning", hint: "before noon" },
          { front: "buonanotte", back: "good night" },
          { front: "ciao", back: "hello" },
        ],
        deck: null,
      };
      const answer = JSON.stringify(drafted);
      // The answer comes in two pieces, wrapped in a code fence as models do.
      await scriptProvider(rig.backendUrl, [{ text: ["```json\n" + answer.slice(0, 40), answer.slice(40) + "\n```"] }], "oneShot");
      await clickText(session, `${PAGE} .pill-tabs__option`, "Decks");
      await openDraftingEditor(session);
      await typeInto(session, testId("ai-text"), "Italian greetings");
      await draftCards(session);
      await waitFor(
        "the three drafts",
        async () => (await session.execute(`return document.querySelectorAll('${testId("draft")}').length;`)) === 3,
      );
      await click(session, '[aria-label="Remove card 3"]');
      await waitFor(
        "two drafts kept",
        async () => (await session.execute(`return document.querySelectorAll('${testId("draft")}').length;`)) === 2,
      );
      await click(session, testId("drafts-add"));
      const cards = await waitFor("the drafted cards to be saved", async () => {
        const list = await listed(session, "flashcard_cards_list");
        return list.length === 4 ? list : null;
      });
      assert.ok(cards.some((card) => card.front.includes("buongiorno") && card.back.includes("good morning")));
      assert.ok(cards.some((card) => card.front.includes("buonanotte")));
      assert.equal(cards.filter((card) => card.front.includes("ciao")).length, 1, "the removed draft is not added");
      const [asked] = (await providerReceived(rig.backendUrl)).filter(
        (body) => !body.tools && JSON.stringify(body).includes("Italian greetings"),
      );
      assert.ok(asked, "the topic reached the provider");
    },
  );

  it(
    "drafts cards from an attached document, which the server's assistant reads as text",
    { skip: !realAssistant && "the fake backend drafts no cards" },
    async () => {
      await scriptProvider(
        rig.backendUrl,
        [{ text: [JSON.stringify({ cards: [{ front: "salve", back: "hello (formal)" }], deck: null })] }],
        "oneShot",
      );
      await waitFor("the last editor to close", async () => !(await isPresent(session, testId("card-editor"))));
      await openDraftingEditor(session);
      await clickText(session, ".generate-panel .pill-tabs__option", "File");
      await session.execute(
        `const data = new DataTransfer();
         data.items.add(new File(["# Greetings\\n- salve: hello (formal)\\n"], "greetings.md", { type: "text/markdown" }));
         const input = document.querySelector('.generate-panel__files input[type="file"]');
         input.files = data.files;
         input.dispatchEvent(new Event("change", { bubbles: true }));`,
      );
      await waitFor("the uploaded file listed", async () =>
        ((await textOf(session, ".generate-panel__files ul")) ?? "").includes("greetings.md"),
      );
      await draftCards(session);
      await waitFor(
        "the draft",
        async () => (await session.execute(`return document.querySelectorAll('${testId("draft")}').length;`)) === 1,
      );
      await click(session, testId("drafts-add"));
      await waitFor("the drafted card to be saved", async () =>
        (await listed(session, "flashcard_cards_list")).some((card) => card.front.includes("salve")),
      );
      const asked = (await providerReceived(rig.backendUrl)).filter((body) => !body.tools).at(-1);
      assert.match(asked.messages.at(-1).content, /- salve: hello \(formal\)/);
    },
  );
});
