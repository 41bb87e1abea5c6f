// The Today widget of file access: how many folders Zintra may tidy, and what ran in
// them last.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { orFallback } from "../../bridge/commands";
import type { WidgetSize } from "../../today/boardLayout";
import { listGrantedFolders } from "../grantedFolders";
import { buildHistory, listShellHistory, type HistoryEntry } from "../runHistory";

const RUNS_SHOWN: Record<WidgetSize, number> = { small: 0, medium: 2, large: 4, full: 4 };

interface Glance {
  folders: number;
  history: HistoryEntry[];
}

function useGlance(): Glance | null {
  const [glance, setGlance] = useState<Glance | null>(null);
  useEffect(() => {
    let live = true;
    void Promise.all([
      orFallback(listGrantedFolders(), "list granted folders", []),
      orFallback(listShellHistory(), "list shell history", []),
    ]).then(([folders, events]) => {
      if (live) setGlance({ folders: folders.length, history: buildHistory(events) });
    });
    return () => {
      live = false;
    };
  }, []);
  return glance;
}

const runState = (entry: HistoryEntry) => (entry.undone ? "undone" : entry.run.outcome === "halted" ? "stopped" : "done");

export function FilesWidget({ size }: { size: WidgetSize }) {
  const glance = useGlance();
  if (!glance) return <p className="w-empty">{t("files:widget.checking")}</p>;
  if (glance.folders === 0) return <p className="w-empty">{t("files:widget.none")}</p>;
  const shown = RUNS_SHOWN[size];
  return (
    <div className="w-body">
      <div className="w-figure">
        <span className="w-figure__value">{glance.folders}</span>
        <span className="w-figure__label caption">{t("files:widget.folders", { count: glance.folders })}</span>
      </div>
      {shown > 0 &&
        (glance.history.length === 0 ? (
          <p className="w-note w-note--quiet">{t("files:widget.nothingRan")}</p>
        ) : (
          <ul className="w-week" data-testid="files-widget-runs">
            {glance.history.slice(0, shown).map((entry) => (
              <li key={entry.run.id} className="w-week__row">
                <span className="w-week__title granted-folder__alias">{entry.run.alias}</span>
                <span className="w-note w-note--quiet">{t(`files:widget.${runState(entry)}`)}</span>
              </li>
            ))}
          </ul>
        ))}
    </div>
  );
}
