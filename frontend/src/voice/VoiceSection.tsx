// Settings ▸ Voice & dictation: the two global-shortcut features' settings, applied
// to the native side and kept on this device.
import { useCallback, useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke } from "../bridge/commands";
import type { DictationStatusRecord, VoiceStatusRecord } from "../bridge/commandTable";
import { friendlyErrorText } from "../appearance/errorTexts";
import { subscribeCrossWindow } from "../bridge/subscription";
import { Collapsible, DeferredInput, PanelTitle, Row, StatusMessage } from "../widgets/SettingsRows";
import { SegmentedTabs } from "../widgets/SegmentedTabs";
import { Toggle } from "../widgets/Toggle";
import { nativeStatusText } from "./nativeStatusText";
import { hasHoldModifier, shortcutLabel } from "./shortcuts";
import { ShortcutRecorder } from "./ShortcutRecorder";
import { dictationSettings, voiceSettings, VOICES, type DictationSettings, type VoiceSettings } from "./voiceSettings";

const tx = (key: string, options?: Record<string, unknown>) => t(`prefs:voice.${key}`, options);

interface Store<T> {
  read(): T;
  write(value: T): T;
  noteApplied(value: T): void;
  onChanged(callback: () => void): () => void;
}

/**
 * A form over stored settings: an edit shows at once and is applied natively; on
 * success it is stored, on failure the form returns to the previous record unless
 * it was edited again meanwhile.
 */
function useAppliedSettings<T, S>(store: Store<T>, apply: (settings: T) => Promise<S>, savedText: string) {
  const [settings, setSettings] = useState(store.read);
  const [status, setStatus] = useState<S | null>(null);
  const [message, setMessage] = useState<{ text: string; error: boolean } | null>(null);
  const latest = useRef(settings);
  latest.current = settings;

  useEffect(() => store.onChanged(() => setSettings(store.read())), [store]);

  const change = useCallback(
    async (patch: Partial<T>) => {
      const previous = latest.current;
      const next = { ...previous, ...patch };
      latest.current = next;
      setSettings(next);
      try {
        const answered = await apply(next);
        store.noteApplied(next);
        if (latest.current === next) setSettings(store.write(next));
        else store.write(next);
        setStatus(answered);
        setMessage({ text: savedText, error: false });
      } catch (error) {
        if (latest.current === next) {
          latest.current = previous;
          setSettings(previous);
        }
        setMessage({ text: friendlyErrorText(error), error: true });
      }
    },
    [store, apply, savedText],
  );
  return { settings, status, setStatus, message, change };
}

function voiceStatusLine(status: VoiceStatusRecord | null): { text: string; warn: boolean } {
  if (!status) return { text: tx("checking"), warn: true };
  const said = status.message ? nativeStatusText(status.message) : null;
  if (!status.ready) return { text: said ?? tx("notReady"), warn: true };
  if (status.running) return { text: said ?? tx("running"), warn: false };
  return { text: said ?? tx("ready"), warn: false };
}

function TalkPanel() {
  const { settings, status, setStatus, message, change } = useAppliedSettings<VoiceSettings, VoiceStatusRecord>(
    voiceSettings,
    (next) => invoke("voice_apply_settings", { settings: next }),
    tx("voiceSaved"),
  );
  useEffect(() => {
    const read = () => invoke("voice_get_status").then(setStatus, (error) => console.warn("[zintra] read voice status failed:", error));
    void read();
    return subscribeCrossWindow("zintra://voice-capture-status", () => void read());
  }, [setStatus]);
  const line = voiceStatusLine(status);

  return (
    <section className="settings-panel-block" data-testid="voice-talk">
      <PanelTitle>{tx("talkToZintra")}</PanelTitle>
      <Row label={tx("shortcut")}>
        <ShortcutRecorder
          value={settings.shortcut}
          ariaLabel={tx("talkShortcut")}
          onChange={(shortcut) => void change({ shortcut })}
          testId="voice-shortcut"
        />
      </Row>
      <Row label={tx("status")} hint={status?.detail}>
        <span className={line.warn ? "settings-message is-error" : undefined} data-testid="voice-status">
          {line.text}
        </span>
      </Row>
      <Row label={tx("language")} hint={tx("leaveBlank")}>
        <DeferredInput
          value={settings.languageHint}
          placeholder={tx("detected")}
          ariaLabel={tx("language")}
          onCommit={(languageHint) => void change({ languageHint })}
        />
      </Row>
      <Row label={tx("voice")}>
        <select
          className="input select-native"
          aria-label={tx("voice")}
          value={settings.voice}
          onChange={(e) => void change({ voice: e.target.value })}
        >
          <option value="">{tx("autoVoice")}</option>
          {VOICES.map((voice) => (
            <option key={voice} value={voice}>
              {voice.charAt(0).toUpperCase() + voice.slice(1)}
            </option>
          ))}
        </select>
      </Row>
      <Row label={tx("speed")}>
        <span className="settings-inline">
          <input
            type="range"
            min={0.25}
            max={1.5}
            step={0.05}
            aria-label={tx("speed")}
            value={settings.speed}
            onChange={(e) => void change({ speed: Number(e.target.value) })}
          />
          <span className="settings-inline__word">{settings.speed.toFixed(2)}×</span>
        </span>
      </Row>
      <Row label={tx("persona")} hint={tx("personaHint")}>
        <DeferredInput
          value={settings.persona}
          placeholder={tx("personaPlaceholder")}
          ariaLabel={tx("persona")}
          maxLength={400}
          onCommit={(persona) => void change({ persona })}
        />
      </Row>
      <Collapsible title={tx("howAVoiceTurnWorks")}>
        <p className="settings-row__hint">{tx("voiceTurnText")}</p>
      </Collapsible>
      <StatusMessage text={message?.text ?? null} error={message?.error} testId="voice-message" />
    </section>
  );
}

/** Why dictation will not work as set, in the words of this platform. */
export function dictationStatusText(status: DictationStatusRecord | null): string | null {
  if (!status) return null;
  if (!status.supported) return tx("cannotType");
  if (!status.enabled) return tx("switchedOff");
  if (!status.registered) return tx("heldByAnother", { shortcut: shortcutLabel(status.shortcut) });
  return null;
}

function DictatePanel() {
  const { settings, status, setStatus, message, change } = useAppliedSettings<DictationSettings, DictationStatusRecord>(
    dictationSettings,
    (next) => invoke("dictation_apply_settings", { settings: next }),
    tx("dictationSaved"),
  );
  useEffect(() => {
    const read = () =>
      invoke("dictation_get_status").then(setStatus, (error) => console.warn("[zintra] read dictation status failed:", error));
    void read();
    return subscribeCrossWindow("zintra://dictation-state", () => void read());
  }, [setStatus]);
  const needsModifier = useCallback((shortcut: string) => (hasHoldModifier(shortcut) ? null : tx("addAModifier")), []);
  const warning = dictationStatusText(status);

  return (
    <section className="settings-panel-block" data-testid="voice-dictate">
      <PanelTitle>{tx("dictateAnywhere")}</PanelTitle>
      <Row label={tx("enabled")} hint={tx("enabledHint")}>
        <Toggle value={settings.enabled} ariaLabel={tx("enableDictation")} onChange={(enabled) => void change({ enabled })} />
      </Row>
      <Row label={tx("holdToDictate")}>
        <ShortcutRecorder
          value={settings.shortcut}
          ariaLabel={tx("dictationShortcut")}
          extraProblem={needsModifier}
          onChange={(shortcut) => void change({ shortcut })}
          testId="dictation-shortcut"
        />
      </Row>
      <Row label={tx("language")} hint={tx("leaveBlank")}>
        <DeferredInput
          value={settings.language}
          placeholder={tx("detected")}
          ariaLabel={tx("dictationLanguage")}
          onCommit={(language) => void change({ language })}
        />
      </Row>
      <Row label={tx("insertBy")} hint={tx("insertByHint")}>
        <SegmentedTabs
          value={settings.delivery}
          ariaLabel={tx("insertBy")}
          options={[
            { value: "paste", label: tx("paste") },
            { value: "keystrokes", label: tx("typing") },
          ]}
          onChange={(delivery) => void change({ delivery })}
        />
      </Row>
      <Collapsible title={tx("handsFree")} emphasised>
        <p className="settings-row__hint">{tx("handsFreeText")}</p>
        <p className="settings-row__hint">{tx("clipboardText")}</p>
      </Collapsible>
      {warning && (
        <p className="settings-warning" role="status" data-testid="dictation-warning">
          {warning}
        </p>
      )}
      <StatusMessage text={message?.text ?? null} error={message?.error} testId="dictation-message" />
    </section>
  );
}

export function VoiceSection() {
  return (
    <div className="settings-section" data-testid="settings-voice">
      <TalkPanel />
      <DictatePanel />
    </div>
  );
}
