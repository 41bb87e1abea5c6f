// The overlay windows of the real program: the first voice session of the run, with
// PulseAudio's microphone hearing real speech, streams it to a fake relay in 40 ms
// PCM16 frames and plays the spoken reply back (against the real zintra-server, its
// own relay hears the speech, answers through the scripted provider and speaks, and
// the speaker's next words cut the answer short); the quick prompt, opened by its global
// shortcut, answers a question from the fake backend's scripted chat stream in its
// own window; a notification added in another window pops up in the notification
// window (whose page loads only as it is first shown), and its action marks it read
// and hides the card. Without a microphone, voice says so on a card that stays until
// it is dismissed. Pictures of the windows, light and dark, go to ZINTRA_SHOTS.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { runCommand, waitFor } from "./harness.mjs";
import { click, isPresent, listed, screenshot, testId, textOf, typeInto } from "./page.mjs";
import { decodeXwd, encodePng } from "./png.mjs";
import {
  hasScriptedProvider,
  providerReceived,
  scriptChat,
  scriptProvider,
  serverSession,
  setSpokenLength,
  startFakeBackend,
  transcriptionRequests,
} from "./backend.mjs";
import { PASSWORD, startSignedIn } from "./rig.mjs";
import { setTheme, settle } from "./screens.mjs";
import { startVoiceRelay } from "./voice_relay.mjs";

const SHOTS = process.env.ZINTRA_SHOTS || tmpdir();
const ACCOUNT = {
  email: "overlays@example.com",
  password: PASSWORD,
  displayName: "Overlays",
};
const REPLY = "Oat milk and the report are on your list.";
const SPOKEN_REPLY = "Two tasks today: the report and the groceries.";

/** Makes the window whose page is at `hash` the one the driver talks to. */
function switchTo(session, hash) {
  return waitFor(`the ${hash || "main"} window`, async () => {
    for (const handle of await session.get("/window/handles")) {
      await session.post("/window", { handle });
      if (await session.execute("return location.protocol === 'zintra:' && location.hash === arguments[0];", [hash])) return handle;
    }
    return null;
  });
}

/** The id of the visible window with this title, or null. */
async function windowOnScreen(rig, title) {
  const env = { PATH: process.env.PATH, DISPLAY: rig.home.env.DISPLAY };
  const found = await runCommand("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], env);
  return found.stdout.split("\n").filter(Boolean)[0] ?? null;
}

const visibleWindow = (rig, title) => waitFor(`"${title}" on screen`, () => windowOnScreen(rig, title));
const hiddenWindow = (rig, title) => waitFor(`"${title}" to hide`, async () => (await windowOnScreen(rig, title)) === null);

function picture(rig, windowId, name) {
  const dump = execFileSync("xwd", ["-silent", "-id", windowId], {
    env: { PATH: process.env.PATH, DISPLAY: rig.home.env.DISPLAY },
    maxBuffer: 64 * 1024 * 1024,
  });
  const { width, height, rgb } = decodeXwd(dump);
  writeFileSync(join(SHOTS, `${name}.png`), encodePng(width, height, rgb));
}

/** Clicks the button once it takes the click (it is disabled while the list loads). */
async function clickWhenEnabled(session, selector) {
  await waitFor(`${selector} to be enabled`, async () => {
    if (!(await session.execute("return document.querySelector(arguments[0])?.disabled === false;", [selector]))) return false;
    await click(session, selector);
    return true;
  });
}

/** Tasks another device wrote before this one signs in: two still to do, one done. */
async function otherDeviceWritesTasks(backendUrl) {
  const asOtherDevice = await serverSession(backendUrl, ACCOUNT);
  const now = Date.now();
  for (const [id, status] of [
    ["oat-milk", "todo"],
    ["report", "todo"],
    ["filed", "done"],
  ]) {
    await asOtherDevice("PUT", `/v1/workspace/tasks/${id}`, { id, title: id, status, createdAt: now, updatedAt: now });
  }
}

describe("the overlay windows", () => {
  let backend;
  let relay;
  let rig;
  let session;

  // Whether the voice session goes through the real server's own relay.
  let realRelay = false;

  before(async () => {
    backend = await startFakeBackend([ACCOUNT]);
    await otherDeviceWritesTasks(backend.url);
    realRelay = hasScriptedProvider(backend.url);
    if (!realRelay) relay = await startVoiceRelay(backend.url);
    // Before the real relay the speaker waits for an answer, as its pauses end each
    // utterance, and speaks again while the answer still plays.
    const pulse = realRelay ? { microphone: true, pauseMs: 2500 } : { microphone: true };
    ({ rig, session } = await startSignedIn([], { as: ACCOUNT, backend: { url: relay?.url ?? backend.url }, pulse }));
  });

  after(async () => {
    await rig?.stop();
    await relay?.stop();
    await backend?.stop();
  });

  // The first voice session of the run, before the quick window was ever shown.
  it("streams the speaking microphone to the voice relay in 40 ms frames from the first start, and plays the reply back", async () => {
    if (realRelay) {
      await scriptProvider(backend.url, [{ toolCalls: [{ name: "tasks_list", arguments: {} }] }, { text: [SPOKEN_REPLY] }], "chat");
      await setSpokenLength(backend.url, 5000);
    }
    const started = await session.invoke("voice_start_session");
    assert.equal(started.ok, true, JSON.stringify(started.value));
    await visibleWindow(rig, "Zintra - Quick");
    await switchTo(session, "#/quick");
    await waitFor("the voice overlay", () => isPresent(session, testId("voice-overlay")));
    if (realRelay) {
      // The relay heard an utterance and sent it for transcription as WAV.
      const [heard] = await waitFor("the utterance's transcription", async () => {
        const sent = await transcriptionRequests(backend.url);
        return sent.length > 0 ? sent : null;
      });
      assert.equal(heard.format, "wav");
      assert.equal(heard.head, "RIFF");
      // 24 kHz of 16-bit samples. The session may begin near the end of a saying, so the
      // first utterance can be its last word with the quiet after it.
      assert.ok(heard.bytes > 24_000, `at least half a second of speech: ${heard.bytes} bytes`);
    } else {
      await waitFor("the microphone's frames at the relay", () => relay.audioFrames.length >= 5);
      assert.ok(
        relay.audioFrames.every(({ bytes }) => bytes === 1920),
        `every frame is 960 samples of PCM16: ${relay.audioFrames.slice(0, 8).map(({ bytes }) => bytes)}`,
      );
      await waitFor("the speech in the frames", () => relay.audioFrames.some(({ peak }) => peak > 2000));
    }
    // The next utterance starts a new turn on the overlay, so both are read together.
    await waitFor(
      "the reply's words and its tool",
      async () =>
        (await textOf(session, testId("voice-reply"))) === SPOKEN_REPLY &&
        /Checking your tasks/.test((await textOf(session, testId("voice-tool"))) ?? ""),
    );
    // Without a compositor nothing clears what a transparent window drew before: for
    // the pictures the page is given a plain backdrop, as a desktop would show through.
    await session.execute("document.documentElement.style.background = '#7d8791';");
    await screenshot(session, join(SHOTS, "voice-light.png"));
    await session.execute("document.documentElement.classList.add('dark');");
    await screenshot(session, join(SHOTS, "voice-dark.png"));
    await session.execute("document.documentElement.classList.remove('dark'); document.documentElement.style.background = '';");
    if (realRelay) {
      // The speaker cut in while the answer played: the next turn's question carries the
      // answer only as far as it was heard.
      const heard = await waitFor("a turn that remembers the cut answer", async () => {
        for (const completion of await providerReceived(backend.url)) {
          const cut = completion.messages.find((message) => message.role === "assistant" && message.content?.endsWith("…"));
          if (cut) return cut.content;
        }
        return null;
      });
      assert.ok(SPOKEN_REPLY.startsWith(heard.slice(0, -1)) && heard.length <= SPOKEN_REPLY.length, heard);
      const [spoken] = await providerReceived(backend.url, "speeches");
      assert.equal(spoken.input, SPOKEN_REPLY);
      assert.equal(spoken.response_format, "pcm");
    } else {
      const report = await waitFor(
        "the relay to hear how much of the reply was played",
        () => relay.control.find((frame) => frame.kind === "playbackDone") ?? null,
      );
      assert.equal(report.itemId, "reply-1");
      assert.ok(report.playedMs > 0 && report.playedMs <= 1200, `played ${report.playedMs} ms of the 1200 ms reply`);
    }

    await switchTo(session, "");
    await session.invoke("voice_stop_session");
    // Once the session has settled, the window hides itself.
    await hiddenWindow(rig, "Zintra - Quick");
  });

  // The first dictation of the run: held down on its shortcut, it records the speaking
  // microphone and sends the recording for transcription as an Ogg Opus file.
  it("records the first dictation after launch and sends it for transcription in Ogg", async () => {
    const env = { PATH: process.env.PATH, DISPLAY: rig.home.env.DISPLAY };
    await runCommand("xdotool", ["keydown", "ctrl+alt+d"], env);
    try {
      // The pill is drawn in the quick window, which voice left hidden.
      const pill = await visibleWindow(rig, "Zintra - Quick");
      await switchTo(session, "#/quick");
      // The meter shows the speech as loud as the recording needs to be heard.
      await waitFor("the speech on the meter", () =>
        session.execute(
          "return [...document.querySelectorAll('.dictation-meter__bar')].some((bar) => Number(/scaleY\\(([\\d.]+)\\)/.exec(bar.style.transform)?.[1]) >= 0.5);",
        ),
      );
      // On a plain backdrop, as for the voice overlay's pictures.
      await session.execute("document.documentElement.style.background = '#7d8791';");
      await settle(session, "html");
      picture(rig, pill, "dictation-light");
      await session.execute("document.documentElement.classList.add('dark');");
      await settle(session, ".dictation-pill");
      picture(rig, pill, "dictation-dark");
      await session.execute("document.documentElement.classList.remove('dark'); document.documentElement.style.background = '';");
    } finally {
      await runCommand("xdotool", ["keyup", "d", "ctrl", "alt"], env);
    }
    const [sent] = await waitFor("the transcription request", async () => {
      // The real relay's voice utterances went for transcription too, as WAV.
      const requests = (await transcriptionRequests(backend.url)).filter(({ format }) => format !== "wav");
      return requests.length > 0 ? requests : null;
    });
    assert.equal(sent.format, "ogg");
    assert.equal(sent.head, "OggS");
    assert.ok(sent.bytes > 200, `more than the headers: ${sent.bytes} bytes`);
    await switchTo(session, "");
    // The transcript is typed into whichever window has the focus once it comes back:
    // the dictation must have ended before the next window opens, or its text lands there.
    await waitFor("the dictation to end", async () => {
      const status = await session.invoke("dictation_get_status");
      return status.ok && (status.value.phase === "idle" || status.value.phase === "error");
    });
  });

  it("opens the quick prompt by its shortcut and answers in its own window", async () => {
    await scriptChat(backend.url, [{ event: { kind: "delta", text: REPLY } }, { waitMs: 20, event: { kind: "done" } }]);
    const env = { PATH: process.env.PATH, DISPLAY: rig.home.env.DISPLAY };
    // The shortcut toggles the window: it is pressed again only when a press was not taken.
    let pressedAt = 0;
    const quick = await waitFor("the quick window to open by its shortcut", async () => {
      const id = await windowOnScreen(rig, "Zintra - Quick");
      if (id) return id;
      if (Date.now() - pressedAt > 3000) {
        pressedAt = Date.now();
        await runCommand("xdotool", ["key", "ctrl+alt+o"], env);
      }
      return null;
    });
    await switchTo(session, "#/quick");
    await waitFor("the quick chat", () => isPresent(session, testId("quick-empty")));
    // The strip counts the main window's open tasks, which the main window tells it.
    await waitFor("the strip to count the open tasks", async () => (await textOf(session, testId("quick-todos"))) === "2 to-dos");
    await waitFor(
      "the window to say it is open",
      async () => (await session.execute("return localStorage.getItem('zintra.quickExpanded');")) === "true",
    );
    await typeInto(session, testId("quick-input"), "What's on my list?");
    await clickWhenEnabled(session, testId("quick-send"));
    await waitFor("the reply in the quick window", async () => (await textOf(session, testId("chat-list")))?.includes(REPLY), 30000);
    assert.equal(await session.execute("return document.querySelector(arguments[0]).value;", [testId("quick-input")]), "");
    const stored = await waitFor("the turn to be stored", async () => {
      const conversations = await listed(session, "conversations_list");
      return conversations.find((c) => c.messages?.length === 2) ?? null;
    });
    assert.equal(stored.messages[0].text, "What's on my list?");
    assert.match(stored.messages[1].text, /Oat milk/);
    picture(rig, quick, "quick-light");

    await switchTo(session, "");
    await setTheme(session, true);
    await switchTo(session, "#/quick");
    await waitFor("the quick window to turn dark", () => session.execute("return document.documentElement.classList.contains('dark');"));
    picture(rig, quick, "quick-dark");
    await switchTo(session, "");
    await setTheme(session, false);
    await switchTo(session, "#/quick");
    // A click through the driver waits for the page to draw again, which a window just
    // hidden never does: the button is pressed from the page itself.
    await session.execute("document.querySelector(arguments[0]).click();", [testId("quick-close")]);
    await hiddenWindow(rig, "Zintra - Quick");
    assert.equal(await session.execute("return localStorage.getItem('zintra.quickExpanded');"), "false");
  });

  it("pops a new notification up in the notification window, and its action reads it", async () => {
    await switchTo(session, "");
    const now = Date.now();
    const saved = await session.invoke("notification_save", {
      notification: {
        id: "ntf-budget",
        kind: "finance",
        title: "Groceries budget at 90%",
        body: "You have 24 € left for groceries this month.",
        read: false,
        createdAt: now,
        updatedAt: now,
      },
    });
    assert.equal(saved.ok, true, JSON.stringify(saved.value));
    // As another window that added it would, tell the main window's toast watcher.
    await session.execute(
      "window.webkit.messageHandlers.zintra.postMessage(JSON.stringify({ kind: 'emit', event: 'zintra://notifications-changed', payload: { sourceId: 'e2e', reason: 'added' }, target: null }));",
    );
    const windowId = await visibleWindow(rig, "Zintra - Notification");
    await switchTo(session, "#/notification");
    await waitFor("the notice", async () => (await textOf(session, testId("notice-title"))) === "Groceries budget at 90%");
    assert.match(await textOf(session, testId("notice-message")), /24 € left/);
    assert.equal(await textOf(session, testId("notice-open")), "Open finance");
    // Hovering holds the countdown, so the pictures catch the card.
    await session.post("/actions", {
      actions: [
        {
          type: "pointer",
          id: "mouse",
          parameters: { pointerType: "mouse" },
          actions: [{ type: "pointerMove", origin: "viewport", x: 60, y: 40 }],
        },
      ],
    });
    await settle(session, testId("notice-open"));
    picture(rig, windowId, "notification-light");
    await session.execute("document.documentElement.classList.add('dark');");
    await settle(session, testId("notice-open"));
    picture(rig, windowId, "notification-dark");
    await session.execute("document.documentElement.classList.remove('dark');");

    await click(session, testId("notice-open"));
    await hiddenWindow(rig, "Zintra - Notification");
    await switchTo(session, "");
    await waitFor(
      "the notification to be read",
      async () => (await listed(session, "notifications_list")).find((n) => n.id === "ntf-budget")?.read === true,
    );
  });

  it("says no microphone was found when there is none, until the card is dismissed", async () => {
    await rig.pulse.unplugMicrophone();
    await switchTo(session, "");
    const started = await session.invoke("voice_start_session");
    assert.equal(started.ok, true, JSON.stringify(started.value));
    await visibleWindow(rig, "Zintra - Quick");
    await switchTo(session, "#/quick");
    await waitFor("the microphone card", async () =>
      (await textOf(session, testId("voice-mic-error")))?.includes("Zintra could not find a microphone."),
    );
    // The session ended with the failed microphone; the card outlives it.
    await waitFor("the session to end", async () => (await session.invoke("voice_get_status")).value?.phase === "idle");
    assert.ok(await isPresent(session, testId("voice-mic-error")));
    await session.execute("[...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent === 'Dismiss').click();", [
      testId("voice-mic-error"),
    ]);
    await hiddenWindow(rig, "Zintra - Quick");
  });
});
