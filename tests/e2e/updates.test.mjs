// The update banner in the real window against a release location of the test's own:
// a manifest offering a newer version whose package is signed with the key the program
// is given, its release notes from the changelog (shown as text), the install that
// verifies the package and answers what this platform can do, and a package whose
// signature does not match, refused. Settings ▸ Account shows the same state.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { waitFor } from "./harness.mjs";
import { click, isPresent, testId, textOf } from "./page.mjs";
import { HeldBody, makeSigningKey, startReleaseServer } from "./releases.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { openSettingsSection } from "./settings.mjs";
import { picture, setTheme, settle } from "./screens.mjs";

const ACCOUNT = { email: "updates@example.com", password: PASSWORD };
const PACKAGE = "the new version's package";

function manifest(base, signature) {
  return JSON.stringify({
    version: "99.0.0",
    notes: "- [x] Faster start\n\n<b>raw</b>",
    pub_date: "2026-12-01T00:00:00Z",
    platforms: {
      "linux-x86_64": { url: `${base}/zintra.pkg`, signature },
      "linux-aarch64": { url: `${base}/zintra.pkg`, signature },
    },
  });
}

const CHANGELOG = JSON.stringify({
  schema: 1,
  latest: "99.0.0",
  versions: [
    {
      version: "99.0.0",
      date: "2026-12-01",
      sections: [
        {
          kind: "added",
          entries: [
            { text: "The Hub lists every side-app", label: "Hub" },
            { text: "an internal note", internal: true },
          ],
        },
        {
          kind: "fixed",
          entries: [{ text: "<img src=x onerror=alert(1)> stays text", label: "Notes" }],
        },
      ],
    },
    {
      version: "98.0.0",
      date: "2026-11-01",
      sections: [{ kind: "faster", entries: [{ text: "Quicker sync" }] }],
    },
  ],
});

const bannerTitle = (session) => textOf(session, testId("update-banner-title"));

describe("updates against a signed test release", () => {
  let rig;
  let session;
  let releases;
  const key = makeSigningKey();
  const files = {};

  before(async () => {
    releases = await startReleaseServer(files);
    files["/latest.json"] = manifest(releases.url, key.sign(PACKAGE));
    files["/changelog.json"] = CHANGELOG;
    files["/zintra.pkg"] = PACKAGE;
    ({ rig, session } = await startSignedIn([ACCOUNT], {
      env: {
        ZINTRA_RELEASE_LOCATION: releases.url,
        ZINTRA_UPDATER_PUBKEY: key.encodedPublicKey,
      },
    }));
  });

  after(async () => {
    await rig?.stop();
    await releases?.stop();
  });

  it("offers the newer version in the banner with its release notes as text", async () => {
    await waitFor("the banner", async () => (await bannerTitle(session)) === "Zintra v99.0.0 is available", 30000);
    await click(session, testId("update-whats-new"));
    await waitFor("the release notes", async () =>
      (await textOf(session, testId("update-notes")))?.includes("The Hub lists every side-app"),
    );
    const notes = await session.execute(`
      const box = document.querySelector('${testId("update-notes")}');
      return { text: box.textContent, images: box.querySelectorAll("img").length };`);
    assert.equal(notes.images, 0);
    assert.ok(notes.text.includes("<img src=x onerror=alert(1)> stays text"), notes.text);
    assert.ok(!notes.text.includes("an internal note"));
    await settle(session, testId("update-banner"));
    await picture(rig, "update-banner-light");
    await setTheme(session, true);
    await settle(session, testId("update-banner"));
    await picture(rig, "update-banner-dark");
    await setTheme(session, false);
  });

  it("downloads and verifies the package with its progress shown, then answers that this platform installs through its package manager", async () => {
    const held = new HeldBody(PACKAGE, 13);
    const shownPercent = String(Math.round((13 / held.bytes.length) * 100));
    files["/zintra.pkg"] = held;
    await click(session, testId("update-install"));
    await waitFor(
      "the part sent so far in the bar",
      async () =>
        (await session.execute(
          `return document.querySelector('${testId("update-banner")} [role=progressbar]')?.getAttribute("aria-valuenow");`,
        )) === shownPercent,
    );
    held.release();
    files["/zintra.pkg"] = PACKAGE;
    await waitFor("the install's answer", async () => (await bannerTitle(session)) === "Update failed");
    const message = await textOf(session, testId("update-error"));
    assert.match(message, /not supported on this platform: install the new version with your system's package manager/);
    assert.ok(releases.asked.includes("/zintra.pkg"));
  });

  it("shows the version, the state and the changelog in Settings, and refuses a package whose signature does not match", async () => {
    await openSettingsSection(session, "account");
    await waitFor("the running version", async () => /^\d+\.\d+\.\d+/.test((await textOf(session, testId("app-version"))) ?? ""));
    await waitFor("the changelog", () => isPresent(session, testId("changelog-98.0.0")));
    assert.equal(await isPresent(session, testId("changelog-99.0.0")), true);

    files["/zintra.pkg"] = "a package someone swapped";
    await click(session, testId("update-check"));
    await waitFor("the offer again", async () => (await textOf(session, testId("update-status"))) === "v99.0.0 available");
    await click(session, `${testId("settings-app-updates")} .button--primary`);
    await waitFor("the refusal", async () => /^the update was refused/i.test((await textOf(session, testId("update-status"))) ?? ""));
    await settle(session, ".settings-dialog");
    await picture(rig, "settings-app-updates-light");
  });
});
