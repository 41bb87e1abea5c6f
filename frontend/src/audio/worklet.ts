// The audio-thread processors of audioWorklet.js: where the script is served from,
// and the names they are registered under.
import workletUrl from "./audioWorklet.js?url";

export { workletUrl };
export const CAPTURE_PROCESSOR = "zintra-voice-capture";
export const PLAYBACK_PROCESSOR = "zintra-voice-playback";

/** The capture node's shape: the microphone's one channel in, nothing out. */
export const CAPTURE_OPTIONS: AudioWorkletNodeOptions = {
  numberOfInputs: 1,
  numberOfOutputs: 0,
  channelCount: 1,
  channelCountMode: "explicit",
};
