// The settings overlay of the main window.
import { click, isPresent, testId } from "./page.mjs";
import { waitFor } from "./harness.mjs";

export async function openSettingsSection(session, section) {
  if (!(await isPresent(session, ".settings-dialog"))) await click(session, testId("nav-settings"));
  await click(session, testId(`settings-nav-${section}`));
  await waitFor(`the ${section} settings`, () =>
    isPresent(session, testId(section === "ui" ? "settings-appearance" : `settings-${section}`)),
  );
}

export async function closeSettings(session) {
  await click(session, ".settings-dialog__close");
  await waitFor("the settings to close", async () => !(await isPresent(session, ".settings-dialog")));
}
