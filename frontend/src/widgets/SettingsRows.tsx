// The pieces every settings section is built of: labelled rows, foldable groups
// and the line that reports what a control did.
import { useId, useState, type ReactNode } from "react";
import { classNames } from "./classNames";
import { ChevronIcon } from "./icons";

export function Row({ label, hint, children, testId }: { label: string; hint?: ReactNode; children?: ReactNode; testId?: string }) {
  return (
    <div className="settings-row" data-testid={testId}>
      <div className="settings-row__text">
        <div className="settings-row__label">{label}</div>
        {hint && <div className="settings-row__hint">{hint}</div>}
      </div>
      {children !== undefined && <div className="settings-row__control">{children}</div>}
    </div>
  );
}

/** A titled group that folds; `emphasised` draws it as a tinted block. */
export function Collapsible({
  title,
  emphasised,
  children,
  testId,
}: {
  title: string;
  emphasised?: boolean;
  children: ReactNode;
  testId?: string;
}) {
  const [open, setOpen] = useState(false);
  const bodyId = useId();
  return (
    <div className={classNames("settings-fold", emphasised && "settings-fold--emphasised", open && "is-open")} data-testid={testId}>
      <button type="button" className="settings-fold__head" aria-expanded={open} aria-controls={bodyId} onClick={() => setOpen(!open)}>
        <span>{title}</span>
        <ChevronIcon size={14} open={open} />
      </button>
      {open && (
        <div className="settings-fold__body" id={bodyId}>
          {children}
        </div>
      )}
    </div>
  );
}

/** What the last action said; errors in red. */
export function StatusMessage({ text, error, testId }: { text: string | null; error?: boolean; testId?: string }) {
  if (!text) return null;
  return (
    <div className={classNames("settings-message", error && "is-error")} role={error ? "alert" : "status"} data-testid={testId}>
      {text}
    </div>
  );
}

export function PanelTitle({ children }: { children: ReactNode }) {
  return <h3 className="settings-subhead">{children}</h3>;
}

/** A field whose value is handed on when it is left or Enter is pressed, not on every key. */
export function DeferredInput({
  value,
  onCommit,
  ariaLabel,
  placeholder,
  maxLength,
  type = "text",
}: {
  value: string;
  onCommit: (text: string) => void;
  ariaLabel: string;
  placeholder?: string;
  maxLength?: number;
  type?: "text" | "number";
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft !== null && draft !== value) onCommit(draft);
    setDraft(null);
  };
  return (
    <input
      className={classNames("input", type === "number" && "input--number")}
      type={type}
      value={draft ?? value}
      placeholder={placeholder}
      aria-label={ariaLabel}
      maxLength={maxLength}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === "Enter") commit();
      }}
    />
  );
}
