import { useEffect, useState } from "react";
import { t } from "../appearance/i18n";
import { invoke } from "../bridge/commands";
import { friendlyErrorText } from "../appearance/errorTexts";
import { desktopNotificationsCell } from "../notifications/notifications";
import { readReminderDefaults, writeReminderDefaults } from "../tasks/reminderRules";
import { ReminderOffsetsEditor } from "../tasks/views/ReminderOffsetsEditor";
import { Toggle } from "../widgets/Toggle";
import { PanelTitle, Row, StatusMessage } from "../widgets/SettingsRows";
import "../tasks/views/tasks.css";

const tx = (key: string) => t(`prefs:notifications.${key}`);

/** Start at login through the shell's autostart service. */
function OpenAtLogin() {
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<{ text: string; error: boolean } | null>(null);

  useEffect(() => {
    invoke("plugin:autostart|is_enabled").then(
      (value) => setEnabled(value === true),
      (error) => setMessage({ text: friendlyErrorText(error), error: true }),
    );
  }, []);

  const change = async (next: boolean) => {
    const before = enabled;
    setBusy(true);
    setEnabled(next);
    setMessage(null);
    try {
      await invoke(next ? "plugin:autostart|enable" : "plugin:autostart|disable");
      const now = (await invoke("plugin:autostart|is_enabled")) === true;
      setEnabled(now);
      setMessage({ text: now ? tx("willOpenHidden") : tx("willNoLongerOpen"), error: false });
    } catch (error) {
      setEnabled(before);
      setMessage({ text: friendlyErrorText(error), error: true });
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <Row label={tx("openAtLogin")} hint={tx("openAtLoginHint")}>
        <Toggle
          value={enabled === true}
          onChange={(next) => void change(next)}
          ariaLabel={tx("openAtLoginAria")}
          disabled={enabled === null || busy}
        />
      </Row>
      <StatusMessage text={message?.text ?? null} error={message?.error} testId="autostart-message" />
    </>
  );
}

export function NotificationsSection() {
  const [desktop, setDesktop] = useState(() => desktopNotificationsCell.read());
  const [offsets, setOffsets] = useState(() => readReminderDefaults().offsetsMinutes);
  return (
    <div className="settings-section" data-testid="settings-notifications">
      <Row label={tx("desktop")} hint={tx("desktopHint")}>
        <Toggle
          value={desktop}
          ariaLabel={tx("desktop")}
          onChange={(next) => {
            desktopNotificationsCell.write(next);
            setDesktop(next);
          }}
        />
      </Row>
      <ReminderOffsetsEditor
        value={offsets}
        description={tx("appliesToEveryTimedTask")}
        onChange={(next) => {
          writeReminderDefaults({ offsetsMinutes: next });
          setOffsets(readReminderDefaults().offsetsMinutes);
        }}
      />
      <PanelTitle>{tx("startup")}</PanelTitle>
      <OpenAtLogin />
    </div>
  );
}
