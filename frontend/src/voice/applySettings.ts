// The main window hands the stored voice and dictation settings to the native side
// when it starts and again whenever they change, here or in another window.
import { invoke, logFailure } from "../bridge/commands";
import { dictationSettings, voiceSettings } from "./voiceSettings";

interface Applied<T> {
  read(): T;
  noteApplied(value: T): void;
  isApplied(value: T): boolean;
}

function applier<T>(store: Applied<T>, apply: (settings: T) => Promise<unknown>, label: string): () => void {
  return () => {
    const settings = store.read();
    if (store.isApplied(settings)) return;
    store.noteApplied(settings);
    logFailure(apply(settings), label);
  };
}

export function startApplyingVoiceSettings(): () => void {
  const applyVoice = applier(voiceSettings, (settings) => invoke("voice_apply_settings", { settings }), "apply voice settings");
  const applyDictation = applier(
    dictationSettings,
    (settings) => invoke("dictation_apply_settings", { settings }),
    "apply dictation settings",
  );
  applyVoice();
  applyDictation();
  const stops = [voiceSettings.onChanged(applyVoice), dictationSettings.onChanged(applyDictation)];
  return () => stops.forEach((stop) => stop());
}
