// A dialog around a form: Cancel and one action at the foot, Enter submits, the error above the foot.
import type { ReactNode } from "react";
import { CheckinsModal, PrimaryButton, SecondaryButton } from "../../companies/CheckinsUi";

export function ModalForm({
  eyebrow,
  title,
  cancelLabel,
  submitLabel,
  submitTestId,
  busy,
  error,
  onSubmit,
  onClose,
  children,
}: {
  eyebrow: string;
  title: string;
  cancelLabel: string;
  submitLabel: string;
  submitTestId: string;
  busy: boolean;
  error: string | null;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}) {
  return (
    <CheckinsModal
      eyebrow={eyebrow}
      title={title}
      onClose={onClose}
      footer={
        <>
          <SecondaryButton disabled={busy} onClick={onClose}>
            {cancelLabel}
          </SecondaryButton>
          <PrimaryButton disabled={busy} data-testid={submitTestId} onClick={onSubmit}>
            {submitLabel}
          </PrimaryButton>
        </>
      }
    >
      <form
        className="org-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!busy) onSubmit();
        }}
      >
        {children}
        {error && (
          <p className="org-message is-error" role="alert">
            {error}
          </p>
        )}
        <button type="submit" hidden />
      </form>
    </CheckinsModal>
  );
}
