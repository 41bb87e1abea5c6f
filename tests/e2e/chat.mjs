// The Companion page's composer, as the tests of the assistant use it.
import { waitFor } from "./harness.mjs";
import { click, isPresent, testId, textOf, typeInto, waitForVisiblePages } from "./page.mjs";

/** Opens the Companion page and waits for its composer. */
export async function openCompanion(session) {
  await click(session, testId("nav-companion"));
  await waitForVisiblePages(session, ["companion"]);
  await waitFor("the composer", () => isPresent(session, testId("chat-input")));
}

/** Types `text` into the composer and sends it once the send button takes it. */
export async function sendChat(session, text) {
  await typeInto(session, testId("chat-input"), text);
  await waitFor("the send button to take the message", async () => {
    if (!(await session.execute(`return !document.querySelector('${testId("chat-send")}')?.disabled;`))) return false;
    await click(session, testId("chat-send"));
    return true;
  });
}

/** Switches the composer to Computer mode, which switches the agent terminal on. */
export async function useComputerMode(session) {
  await click(session, testId("chat-mode"));
  await waitFor("Computer mode", async () => {
    if (await isPresent(session, '.composer-menu__option[data-value="computer"]:not(:disabled)'))
      await click(session, '.composer-menu__option[data-value="computer"]');
    return (await textOf(session, testId("chat-mode"))) === "Computer";
  });
}
