// Pieces every view of the quick window shares: its window buttons and the
// input row at its foot.
import type { KeyboardEvent, ReactNode, RefObject } from "react";
import { t } from "../appearance/i18n";
import { Icon } from "../widgets/icons";

/** What every view of the window gets: the shared input line and the ways out. */
export interface QuickViewProps {
  input: string;
  inputRef: RefObject<HTMLTextAreaElement>;
  setInput(value: string): void;
  onHide(): void;
}

export function WindowButtons({ onHide }: { onHide(): void }) {
  return (
    <div className="quick-window-buttons">
      <button type="button" className="quick-icon-button" aria-label={t("quick:minimize")} title={t("quick:minimize")} onClick={onHide}>
        <Icon name="minimize" size={14} />
      </button>
      <button
        type="button"
        className="quick-icon-button"
        aria-label={t("quick:close")}
        title={t("quick:close")}
        data-testid="quick-close"
        onClick={onHide}
      >
        <Icon name="close" size={14} />
      </button>
    </div>
  );
}

interface InputRowProps {
  inputRef: RefObject<HTMLTextAreaElement>;
  value: string;
  placeholder: string;
  chip?: { label: string; title: string; onClick(): void };
  leading?: ReactNode;
  trailing?: ReactNode;
  onChange(value: string): void;
  onSubmit(): void;
  testId: string;
  /** The text field on a line of its own, the buttons under it. */
  stacked?: boolean;
}

/** The one input line of the window; Enter without Shift submits. */
export function InputRow({ inputRef, value, placeholder, chip, leading, trailing, onChange, onSubmit, testId, stacked }: InputRowProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    onSubmit();
  };
  return (
    <div className={stacked ? "quick-input-row is-stacked" : "quick-input-row"}>
      {leading}
      {chip && (
        <button type="button" className="quick-chip" title={chip.title} aria-label={chip.title} onClick={chip.onClick}>
          {chip.label}
        </button>
      )}
      <textarea
        ref={inputRef}
        className="quick-input"
        rows={1}
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        data-testid={testId}
        onChange={(event) => {
          onChange(event.target.value);
          const element = event.target;
          element.style.height = "auto";
          element.style.height = `${Math.min(element.scrollHeight, 120)}px`;
        }}
        onKeyDown={onKeyDown}
      />
      {trailing}
    </div>
  );
}

/** Puts a grown input back to one line once its text is sent. */
export function shrinkInput(inputRef: RefObject<HTMLTextAreaElement>): void {
  if (inputRef.current) inputRef.current.style.height = "auto";
}
