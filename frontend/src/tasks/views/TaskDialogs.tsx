// The questions asked before deleting a task and before editing a repeating one.
import { t } from "../../appearance/i18n";
import { ConfirmDialog } from "../../widgets/ConfirmDialog";
import { Dialog } from "../../widgets/Dialog";
import type { Task } from "../taskRecord";

interface DeleteProps {
  open: boolean;
  recurring: boolean;
  occurrenceDate?: string;
  detail?: string;
  onConfirmOccurrence: (date: string) => void;
  onConfirmSeries: () => void;
  onCancel: () => void;
}

export function DeleteTaskDialog({ open, recurring, occurrenceDate, detail, onConfirmOccurrence, onConfirmSeries, onCancel }: DeleteProps) {
  if (!open) return null;
  const asOccurrence = recurring && !!occurrenceDate;
  const body = asOccurrence
    ? t("tasks:deleteDialog.occurrenceBody")
    : recurring
      ? t("tasks:deleteDialog.seriesBody")
      : t("tasks:deleteDialog.body");
  const title = recurring ? t("tasks:deleteDialog.titleRepeating") : t("tasks:deleteDialog.title");
  return (
    <Dialog label={title} onClose={onCancel} className="confirm-dialog">
      <div className="eyebrow">{t("tasks:deleteDialog.eyebrow")}</div>
      <h2 className="confirm-dialog__title">{title}</h2>
      <p className="confirm-dialog__message">{detail ? `${body} ${detail}` : body}</p>
      <div className="confirm-dialog__actions" data-arrows="horizontal">
        {asOccurrence && (
          <button
            type="button"
            className="button button--ghost"
            data-testid="delete-occurrence"
            onClick={() => onConfirmOccurrence(occurrenceDate!)}
          >
            {t("tasks:deleteDialog.thisOccurrence")}
          </button>
        )}
        <button type="button" className="button button--ghost" autoFocus onClick={onCancel} data-testid="confirm-cancel">
          {t("tasks:deleteDialog.cancel")}
        </button>
        <button type="button" className="button button--danger" onClick={onConfirmSeries} data-testid="confirm-accept">
          {asOccurrence ? t("tasks:deleteDialog.entireSeries") : t("tasks:deleteDialog.delete")}
        </button>
      </div>
    </Dialog>
  );
}

interface ScopeProps {
  open: boolean;
  onSeries: () => void;
  onFuture: () => void;
  onCancel: () => void;
}

export function RecurringScopeDialog({ open, onSeries, onFuture, onCancel }: ScopeProps) {
  if (!open) return null;
  return (
    <Dialog label={t("tasks:scope.title")} onClose={onCancel} className="confirm-dialog">
      <div className="eyebrow">{t("tasks:scope.eyebrow")}</div>
      <h2 className="confirm-dialog__title">{t("tasks:scope.title")}</h2>
      <p className="confirm-dialog__message">{t("tasks:scope.body")}</p>
      <div className="confirm-dialog__actions" data-arrows="horizontal">
        <button type="button" className="button button--ghost" onClick={onCancel}>
          {t("tasks:scope.cancel")}
        </button>
        <button type="button" className="button button--ghost" onClick={onFuture} data-testid="scope-future">
          {t("tasks:scope.future")}
        </button>
        <button type="button" className="button button--primary" autoFocus onClick={onSeries} data-testid="scope-series">
          {t("tasks:scope.series")}
        </button>
      </div>
    </Dialog>
  );
}

interface PageQuestionsProps {
  /** The task whose delete is asked about, with the occurrence it was shown as. */
  pending?: Task;
  occurrenceDate?: string;
  stepCount: number;
  onSkipOccurrence: (task: Task, date: string) => void;
  onDeleteWithSteps: (id: string) => void;
  onDeleteSettled: () => void;
  /** An untitled task left behind when its panel closed. */
  draftId: string | null;
  onDraftSettled: () => void;
}

/** The questions a page showing tasks asks: deleting a task, and keeping an untitled draft. */
export function TaskPageQuestions({
  pending,
  occurrenceDate,
  stepCount,
  onSkipOccurrence,
  onDeleteWithSteps,
  onDeleteSettled,
  draftId,
  onDraftSettled,
}: PageQuestionsProps) {
  return (
    <>
      <DeleteTaskDialog
        open={pending !== undefined}
        recurring={!!pending?.recurrence}
        occurrenceDate={occurrenceDate}
        detail={stepCount > 0 ? t("tasks:page.subtasksGo", { count: stepCount }) : undefined}
        onCancel={onDeleteSettled}
        onConfirmOccurrence={(date) => {
          if (pending) onSkipOccurrence(pending, date);
          onDeleteSettled();
        }}
        onConfirmSeries={() => {
          if (pending) onDeleteWithSteps(pending.id);
          onDeleteSettled();
        }}
      />
      <ConfirmDialog
        open={draftId !== null}
        title={t("tasks:page.deleteDraftTitle")}
        message={t("tasks:page.deleteDraftBody")}
        confirmLabel={t("tasks:page.deleteDraft")}
        onCancel={onDraftSettled}
        onConfirm={() => {
          if (draftId) onDeleteWithSteps(draftId);
          onDraftSettled();
        }}
      />
    </>
  );
}
