// The dialogs of saved terminal layouts: naming the current one, and choosing,
// loading or deleting a saved one.
import { useState } from "react";
import { t } from "../appearance/i18n";
import { ConfirmDialog } from "../widgets/ConfirmDialog";
import { Dialog } from "../widgets/Dialog";
import { presetPaneTitle, type LayoutPreset } from "./layoutPresets";

export function SavePresetDialog({ onSave, onClose }: { onSave(name: string): void; onClose(): void }) {
  const [name, setName] = useState("");
  const blank = name.trim() === "";
  const save = () => {
    if (!blank) onSave(name.trim());
  };
  return (
    <Dialog label={t("terminals:layouts.saveTitle")} onClose={onClose} className="confirm-dialog">
      <h2 className="confirm-dialog__title">{t("terminals:layouts.saveTitle")}</h2>
      <input
        className="input terminals-preset__name"
        aria-label={t("terminals:layouts.name")}
        placeholder={t("terminals:layouts.namePlaceholder")}
        value={name}
        autoFocus
        onChange={(event) => setName(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") save();
        }}
      />
      <div className="confirm-dialog__actions" data-arrows="horizontal">
        <button type="button" className="button button--ghost" onClick={onClose}>
          {t("terminals:layouts.cancel")}
        </button>
        <button type="button" className="button button--primary" disabled={blank} onClick={save}>
          {t("terminals:layouts.saveLayout")}
        </button>
      </div>
    </Dialog>
  );
}

export function presetSummary(preset: LayoutPreset): string {
  const titles = preset.panes.map((pane) => presetPaneTitle(pane) ?? t("terminals:layouts.home")).join(", ");
  return t("terminals:layouts.summary", { count: preset.panes.length, titles });
}

interface LoadProps {
  presets: LayoutPreset[];
  onLoad(preset: LayoutPreset): void;
  onDelete(preset: LayoutPreset): void;
  onClose(): void;
}

export function LoadPresetDialog({ presets, onLoad, onDelete, onClose }: LoadProps) {
  const [deleting, setDeleting] = useState<LayoutPreset | null>(null);
  return (
    <Dialog label={t("terminals:layouts.loadTitle")} onClose={onClose} className="confirm-dialog">
      <h2 className="confirm-dialog__title">{t("terminals:layouts.loadTitle")}</h2>
      {presets.length === 0 ? (
        <p className="confirm-dialog__message">{t("terminals:layouts.none")}</p>
      ) : (
        <ul className="terminals-presets" data-arrows="vertical">
          {presets.map((preset) => (
            <li key={preset.id} className="terminals-preset" data-testid="terminal-preset">
              <button type="button" className="terminals-preset__load" onClick={() => onLoad(preset)}>
                <span className="terminals-preset__title">{preset.name}</span>
                <span className="terminals-preset__summary">{presetSummary(preset)}</span>
              </button>
              <button
                type="button"
                className="icon-button"
                aria-label={t("terminals:layouts.deleteLabel", { name: preset.name })}
                onClick={() => setDeleting(preset)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="confirm-dialog__actions">
        <button type="button" className="button button--ghost" onClick={onClose}>
          {t("terminals:layouts.close")}
        </button>
      </div>
      <ConfirmDialog
        open={deleting !== null}
        title={t("terminals:layouts.deleteTitle", { name: deleting?.name ?? "" })}
        message={t("terminals:layouts.deleteMessage")}
        confirmLabel={t("terminals:layouts.delete")}
        onConfirm={() => {
          if (deleting) onDelete(deleting);
          setDeleting(null);
        }}
        onCancel={() => setDeleting(null)}
      />
    </Dialog>
  );
}
