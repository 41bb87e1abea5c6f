import { t } from "../appearance/i18n";
import { Dialog } from "./Dialog";

interface Props {
  open: boolean;
  title: string;
  message?: string;
  confirmLabel?: string;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ open, title, message, confirmLabel, onConfirm, onCancel }: Props) {
  if (!open) return null;
  return (
    <Dialog label={title} onClose={onCancel} className="confirm-dialog">
      <div className="eyebrow">{t("common:confirmdialog.confirm")}</div>
      <h2 className="confirm-dialog__title">{title}</h2>
      {message && <p className="confirm-dialog__message">{message}</p>}
      <div className="confirm-dialog__actions" data-arrows="horizontal">
        <button type="button" className="button button--ghost" onClick={onCancel} autoFocus data-testid="confirm-cancel">
          {t("common:confirmdialog.cancel")}
        </button>
        <button type="button" className="button button--danger" onClick={onConfirm} data-testid="confirm-accept">
          {confirmLabel ?? t("common:confirmdialog.delete")}
        </button>
      </div>
    </Dialog>
  );
}
