// A button that shows a global shortcut and records a new one from the keys pressed.
import { useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { classNames } from "../widgets/classNames";
import { shortcutFromKeyEvent, shortcutLabel, shortcutPreview, shortcutProblem } from "./shortcuts";

interface Props {
  value: string;
  onChange: (shortcut: string) => void;
  ariaLabel: string;
  /** A further rule for this shortcut: the message when the recorded one breaks it. */
  extraProblem?: (shortcut: string) => string | null;
  disabled?: boolean;
  testId?: string;
}

export function ShortcutRecorder({ value, onChange, ariaLabel, extraProblem, disabled, testId }: Props) {
  const [recording, setRecording] = useState(false);
  const [preview, setPreview] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const ref = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!recording) return;
    // Every key goes to the recorder while it records, before any other handler.
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.type === "keyup") return;
      if (event.key === "Escape" && !event.ctrlKey && !event.altKey && !event.shiftKey && !event.metaKey) {
        setRecording(false);
        return;
      }
      setPreview(shortcutPreview(event));
      const shortcut = shortcutFromKeyEvent(event);
      if (!shortcut) return;
      const refused = shortcutProblem(shortcut) ?? extraProblem?.(shortcut) ?? null;
      setProblem(refused);
      if (refused) return;
      setRecording(false);
      onChange(shortcut);
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("keyup", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("keyup", onKey, true);
    };
  }, [recording, onChange, extraProblem]);

  return (
    <span className="shortcut-recorder">
      <button
        ref={ref}
        type="button"
        className={classNames("shortcut-recorder__button", recording && "is-recording")}
        aria-label={ariaLabel}
        aria-pressed={recording}
        disabled={disabled}
        data-testid={testId}
        onClick={() => {
          setPreview(null);
          setProblem(null);
          setRecording(!recording);
        }}
      >
        <kbd>{recording ? (preview ?? t("prefs:voice.pressKeys")) : shortcutLabel(value)}</kbd>
      </button>
      {recording && problem && (
        <span className="settings-row__hint settings-row__hint--warn" role="alert">
          {problem}
        </span>
      )}
    </span>
  );
}
