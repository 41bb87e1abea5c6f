// The real program, restartable on one temporary home, pointed at its own fake
// backend, and the sign-in screen's steps.
import { startFakeBackend } from "./backend.mjs";
import { frontEndMounted, openSession, startDriver, startXServer, stopAll, temporaryEnvironment, waitFor } from "./harness.mjs";
import { click, isPresent, testId, typeInto, waitForSessionState } from "./page.mjs";
import { startPulse } from "./pulse.mjs";

export const PASSWORD = "correct horse battery";

// A finished getting-started tour, so that a first sign-in goes straight to the workspace.
const TOUR_TAKEN = JSON.stringify({ completedVersion: 1, answers: { workKind: null, watch: [] } });

const MARK_TOUR_TAKEN = "if (!localStorage.getItem('zintra.onboarding')) localStorage.setItem('zintra.onboarding', arguments[0]);";

/**
 * The program, restartable on one HOME, pointed at one fake backend. `firstRun` keeps
 * the tour a new user sees; `env` adds to the program's environment; `ai` seeds the
 * assistant's documents of every account; `backend` ({ url }) points it at a backend the
 * caller started and stops instead of one of its own; `pulse` ({ microphone }) gives the
 * program a PulseAudio server of its own, with a microphone that hears speech or none.
 */
export async function startRig(accounts = [], { firstRun = false, env = {}, ai = {}, backend: shared, pulse: sound } = {}) {
  const backend = shared ? { url: shared.url, stop: async () => {} } : await startFakeBackend(accounts, ai);
  const x = await startXServer();
  const home = temporaryEnvironment(x.display);
  home.env.ZINTRA_BACKEND_URL = backend.url;
  Object.assign(home.env, env);
  const pulse = sound ? await startPulse(home.env, sound) : null;
  const driver = await startDriver(home.env);
  const rig = {
    home,
    pulse,
    backendUrl: backend.url,
    session: null,
    async start() {
      rig.session = await openSession(driver);
      await waitFor("the front end to mount", () => frontEndMounted(rig.session));
      if (!firstRun) await rig.session.execute(MARK_TOUR_TAKEN, [TOUR_TAKEN]);
      return rig.session;
    },
    async restart() {
      await rig.session.close();
      return rig.start();
    },
    /** Takes the backend away, as a lost connection would. */
    stopBackend() {
      return backend.stop();
    },
    stop: () =>
      stopAll([
        () => rig.session?.close(),
        () => driver.stop(),
        () => pulse?.stop(),
        () => x.stop(),
        () => backend.stop(),
        () => home.remove(),
      ]),
  };
  return rig;
}

export async function signInFromGate(session, { email, password, register = false, displayName, remember = true }) {
  await waitFor("the sign-in screen", () => isPresent(session, testId("sign-in-gate")));
  const mode = testId(register ? "sign-in-mode-register" : "sign-in-mode-login");
  await click(session, mode);
  await waitFor("the sign-in mode to switch", () =>
    session.execute(`return document.querySelector('${mode}')?.getAttribute("aria-selected") === "true";`),
  );
  if (register) await typeInto(session, testId("sign-in-display-name"), displayName);
  await typeInto(session, testId("sign-in-email"), email);
  await typeInto(session, testId("sign-in-password"), password);
  if (!register) {
    const ticked = await session.execute(`return document.querySelector('${testId("sign-in-remember")}').checked;`);
    if (ticked !== remember) await click(session, testId("sign-in-remember"));
  }
  await click(session, testId("sign-in-submit"));
}

/**
 * The rig started and signed in from the gate as `as` (by default the first account),
 * with the session the program reports signed in. `prepare(rig)` runs before the program
 * starts, to set up its home; the other options are startRig's. A rig that fails to get
 * there is stopped, since the caller never holds it to stop.
 */
export async function startSignedIn(accounts, { as = accounts[0], prepare, ...options } = {}) {
  const rig = await startRig(accounts, options);
  try {
    await prepare?.(rig);
    const session = await rig.start();
    await signInFromGate(session, as);
    await waitForSessionState(session, "signed-in");
    return { rig, session };
  } catch (error) {
    await rig.stop().catch(() => {});
    throw error;
  }
}
