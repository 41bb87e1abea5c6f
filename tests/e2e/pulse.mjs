// A PulseAudio server of the test's own, in its temporary home, whose default
// microphone hears real speech: espeak-ng's words played over and over into a null
// sink, whose monitor is remapped as an ordinary source (programs pass monitors over
// when they look for a microphone).
import { spawn } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { runCommand, waitFor } from "./harness.mjs";

const SPEECH = "What is on my list today? Remind me to buy oat milk.";

function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

/**
 * Starts the server for `env` (its XDG_RUNTIME_DIR and HOME). With `microphone`
 * false it offers no source at all, as a machine without a microphone would; with
 * `pauseMs` the speaker pauses that long between two sayings, as a person waits for
 * an answer.
 */
export async function startPulse(env, { microphone = true, pauseMs = 0 } = {}) {
  const config = join(env.HOME, "pulse.pa");
  const modules = ["load-module module-native-protocol-unix", "load-module module-null-sink sink_name=speaker"];
  if (microphone) {
    modules.push(
      "load-module module-null-sink sink_name=speech",
      "load-module module-remap-source master=speech.monitor source_name=microphone source_properties=device.description=Microphone",
      "set-default-source microphone",
    );
  }
  modules.push("set-default-sink speaker");
  writeFileSync(config, `${modules.join("\n")}\n`);
  const server = spawn("pulseaudio", ["-n", "-F", config, "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit"], {
    env,
    stdio: "ignore",
  });
  const socket = join(env.XDG_RUNTIME_DIR, "pulse", "native");
  await waitFor("the PulseAudio server", async () => existsSync(socket) && (await runCommand("pactl", ["info"], env)).code === 0);

  let speaking = null;
  let pausing = null;
  let stopped = false;
  if (microphone) {
    const speech = join(env.HOME, "speech.wav");
    const made = await runCommand("espeak-ng", ["-w", speech, SPEECH], env);
    if (made.code !== 0) throw new Error(`espeak-ng: ${made.stderr}`);
    const speak = () => {
      if (stopped) return;
      speaking = spawn("paplay", ["--device=speech", speech], {
        env,
        stdio: "ignore",
      });
      speaking.once("exit", () => {
        if (pauseMs > 0) pausing = setTimeout(speak, pauseMs);
        else speak();
      });
    };
    speak();
  }
  return {
    /** Takes the microphone away, as unplugging it would. */
    async unplugMicrophone() {
      const unloaded = await runCommand("pactl", ["unload-module", "module-remap-source"], env);
      if (unloaded.code !== 0) throw new Error(`pactl: ${unloaded.stderr}`);
    },
    async stop() {
      stopped = true;
      clearTimeout(pausing);
      await stop(speaking);
      await stop(server);
    },
  };
}
