// Writing or changing one formula, with a live preview that only lets a
// formula in once it renders.
import { useEffect, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { Dialog } from "../../widgets/Dialog";
import { formulaError, renderFormula } from "./mathRender";

interface Props {
  initial: string;
  display: boolean;
  editing: boolean;
  onSubmit(latex: string): void;
  onClose(): void;
}

export function FormulaDialog({ initial, display, editing, onSubmit, onClose }: Props) {
  const [latex, setLatex] = useState(initial);
  const preview = useRef<HTMLDivElement>(null);
  const blank = latex.trim() === "";
  const error = blank ? null : formulaError(latex, display);
  useEffect(() => {
    if (preview.current && !blank && !error) renderFormula(preview.current, latex, display);
  }, [latex, display, blank, error]);
  const canSubmit = !blank && !error;
  return (
    <Dialog label={t(editing ? "flashcards:formula.editTitle" : "flashcards:formula.title")} onClose={onClose} className="formula-dialog">
      <div className="eyebrow">{t("flashcards:formula.kicker")}</div>
      <h2 className="formula-dialog__title">{t(editing ? "flashcards:formula.editTitle" : "flashcards:formula.title")}</h2>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (canSubmit) onSubmit(latex.trim());
        }}
      >
        <input
          className="input formula-dialog__input"
          value={latex}
          placeholder="x^2 + y^2"
          autoFocus
          spellCheck={false}
          data-testid="formula-input"
          onChange={(event) => setLatex(event.target.value)}
        />
        <div className="formula-dialog__preview" aria-live="polite">
          {blank ? (
            t("flashcards:formula.previewEmpty")
          ) : error ? (
            <span className="formula-dialog__error">{error}</span>
          ) : (
            <div ref={preview} />
          )}
        </div>
        <div className="formula-dialog__actions">
          <button type="button" className="button button--ghost" onClick={onClose}>
            {t("common:sheet.cancel")}
          </button>
          <button type="submit" className="button button--primary" disabled={!canSubmit} data-testid="formula-submit">
            {t(editing ? "common:sheet.save" : "flashcards:formula.insert")}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
