// The run log of one automation: every run the backend reported, newest first,
// each with its report as the assistant wrote it.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { MessageBubble } from "../../assistant/views/MessageViews";
import "../../assistant/views/companion.css";
import { classNames } from "../../widgets/classNames";
import { durationText, formatInstant, triggerText, type Automation, type AutomationRun } from "../automationRecords";
import { useAutomationRuns } from "../automationStore";
import { automationTitle } from "./AutomationRow";

const tx = (key: string, options?: Record<string, unknown>) => t(`automations:${key}`, options);

const TRIGGER_CHIP = { scheduled: "log.scheduled", event: "log.event", manual: "log.runNow" } as const;

function RunCard({ run, expanded, onToggle }: { run: AutomationRun; expanded: boolean; onToggle(): void }) {
  return (
    <li className={classNames("automation-run", expanded && "is-expanded")} data-testid="automation-run">
      <button type="button" className="automation-run__head" aria-expanded={expanded} onClick={onToggle}>
        <span className="automation-run__when">{formatInstant(run.ranAt)}</span>
        <span className="automation-chip">{tx(TRIGGER_CHIP[run.trigger])}</span>
        {run.outcome === "error" && <span className="automation-chip automation-chip--failed">{tx("log.failed")}</span>}
        {run.outcome === "skipped" && <span className="automation-chip">{tx("log.skipped")}</span>}
        {run.outcome !== "skipped" && <span className="automation-run__duration">{durationText(run.durationMs)}</span>}
      </button>
      {expanded ? (
        <div className="automation-run__report" data-testid="automation-run-report">
          <MessageBubble
            message={{ id: run.id, role: "zintra", text: run.summary, segments: run.segments.length > 0 ? run.segments : undefined }}
            showActions={false}
            live={false}
          />
        </div>
      ) : (
        run.summary && <p className="automation-run__summary">{run.summary}</p>
      )}
    </li>
  );
}

export function RunLog({ automation, onBack }: { automation: Automation; onBack(): void }) {
  const { runs, loaded } = useAutomationRuns(automation.id);
  // The user's choices by run id; the newest run starts open.
  const [toggled, setToggled] = useState<Record<string, boolean>>({});
  const isExpanded = (run: AutomationRun, index: number) => toggled[run.id] ?? index === 0;

  return (
    <div className="automation-log" data-testid="automation-log">
      <div className="automation-log__bar">
        <button type="button" className="button button--ghost" data-testid="automation-back" onClick={onBack}>
          ← {tx("log.back")}
        </button>
        <span className="automation-log__meta">
          {triggerText(automation.trigger)} · {tx("log.runsTotal", { count: automation.runCount })}
        </span>
      </div>
      <h2 className="automation-log__title">{automationTitle(automation)}</h2>
      {!loaded ? (
        <p className="automation-log__message">{tx("log.loading")}</p>
      ) : runs.length === 0 ? (
        <div className="automation-log__empty">
          <p className="automation-log__empty-title">{tx("log.emptyTitle")}</p>
          <p>{tx("log.emptyBody")}</p>
        </div>
      ) : (
        <ul className="automation-runs">
          {runs.map((run, index) => (
            <RunCard
              key={run.id}
              run={run}
              expanded={isExpanded(run, index)}
              onToggle={() => setToggled((current) => ({ ...current, [run.id]: !isExpanded(run, index) }))}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
