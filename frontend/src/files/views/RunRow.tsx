// One run in the recent activity: where it ran, how it ended, its steps on request,
// and its undo.
import { useState } from "react";
import { localeTag, t } from "../../appearance/i18n";
import type { HistoryEntry } from "../runHistory";

interface Props {
  entry: HistoryEntry;
  undoing: boolean;
  onUndo(): void;
}

export function RunRow({ entry, undoing, onUndo }: Props) {
  const [open, setOpen] = useState(false);
  const { run, undone } = entry;
  return (
    <li className="shell-run" data-testid="shell-run">
      <div className="shell-run__line">
        <div className="shell-run__text">
          <div>
            <span className="granted-folder__alias">{run.alias}</span>
            {run.outcome === "halted" && <span className="shell-run__badge shell-run__badge--stopped">{t("files:history.stopped")}</span>}
            {undone && <span className="shell-run__badge">{t("files:history.undone")}</span>}
          </div>
          <div className="shell-run__meta">
            {new Date(run.at).toLocaleDateString(localeTag())} · {t("files:history.steps", { count: run.steps.length })}
          </div>
        </div>
        <button type="button" className="button button--ghost" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
          {t(open ? "files:history.hide" : "files:history.details")}
        </button>
        {!undone && (
          <button type="button" className="button button--ghost" disabled={undoing} onClick={onUndo}>
            {t(undoing ? "files:history.undoing" : "files:history.undo")}
          </button>
        )}
      </div>
      {open && (
        <div className="shell-run__details">
          {run.deviation && <p className="shell-run__deviation">{run.deviation}</p>}
          {run.steps.map((step, index) => (
            <div key={index} className="shell-run__step">
              <code className="shell-run__command">{step.command}</code>
              {step.lines.length > 0 && <pre className="shell-run__output">{step.lines.join("\n")}</pre>}
            </div>
          ))}
        </div>
      )}
    </li>
  );
}
