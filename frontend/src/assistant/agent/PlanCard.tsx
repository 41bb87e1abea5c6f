// The plan card: a multi-command proposal checked by the native side first,
// shown exactly as it would run, run or declined by the user, undone on request.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import type { ShellManifestRecord, ShellRunResult } from "../../bridge/commandTable";
import { allowAutoContinue } from "../engine/generations";
import { CommandLine } from "../views/CommandLine";
import { declinedPlanText, failedRunText, refusedPlanText, runReport } from "./agentReports";
import { clearProposalWaiting, clearShellProposal, setApprovedResults, type ShellProposal } from "./agentState";

type Stage =
  | { name: "preparing" }
  | { name: "ready"; manifest: ShellManifestRecord }
  | { name: "running"; manifest: ShellManifestRecord }
  | { name: "done"; outcome: ShellRunResult; undoing?: boolean }
  | { name: "refused"; reason: string; stoppedRetrying?: boolean }
  | { name: "undone" };

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

function headLabel(stage: Stage): string {
  if (stage.name === "refused") return t("chat:plan.notAllowed");
  if (stage.name === "undone") return t("chat:plan.putBack");
  if (stage.name === "ready" || stage.name === "running")
    return stage.manifest.writes ? t("chat:plan.fileChanges") : t("chat:plan.reading");
  return t("chat:plan.files");
}

function Steps({ manifest }: { manifest: ShellManifestRecord }) {
  return (
    <ol className="agent-items">
      {manifest.steps.map((step, index) => (
        <li key={index} className="agent-item">
          <CommandLine command={step.expanded} />
          {step.source !== step.expanded && <div className="agent-item__reason">{t("chat:plan.askedFor", { source: step.source })}</div>}
        </li>
      ))}
    </ol>
  );
}

function Outcome({ outcome }: { outcome: ShellRunResult }) {
  return (
    <>
      <p className="agent-card__intro">{outcome.completed ? t("chat:plan.done") : t("chat:plan.stoppedPartway")}</p>
      {outcome.deviation?.reason && <p className="agent-card__warning">{outcome.deviation.reason}</p>}
      {outcome.auditError && <p className="agent-card__warning">{t("chat:plan.auditError", { error: outcome.auditError })}</p>}
      <div className="agent-output">
        {outcome.steps.map((step, index) => (
          <div key={index}>
            <CommandLine command={step.command} />
            {step.lines.length > 0 && <pre>{step.lines.join("\n")}</pre>}
          </div>
        ))}
      </div>
    </>
  );
}

export function PlanCard({ proposal, onAnswered }: { proposal: ShellProposal; onAnswered(): void }) {
  const [stage, setStage] = useState<Stage>({ name: "preparing" });
  const { folder } = proposal;

  useEffect(() => {
    let current = true;
    invoke("shell_manifest_prepare", { alias: folder, commands: proposal.commands }).then(
      (manifest) => current && setStage({ name: "ready", manifest }),
      (error) => {
        if (!current) return;
        const reason = errorText(error);
        clearProposalWaiting();
        setApprovedResults(refusedPlanText(folder, reason));
        const retry = allowAutoContinue();
        setStage({ name: "refused", reason, stoppedRetrying: !retry });
        if (retry) onAnswered();
      },
    );
    return () => {
      current = false;
    };
  }, [proposal]);

  const run = (manifest: ShellManifestRecord) => {
    clearProposalWaiting();
    setStage({ name: "running", manifest });
    invoke("shell_manifest_run", { manifestId: manifest.id }).then(
      (outcome) => {
        setApprovedResults(runReport(folder, outcome));
        setStage({ name: "done", outcome });
        onAnswered();
      },
      (error) => {
        const reason = errorText(error);
        setApprovedResults(failedRunText(folder, reason));
        setStage({ name: "refused", reason });
        onAnswered();
      },
    );
  };

  const decline = (manifest: ShellManifestRecord) => {
    invoke("shell_manifest_discard", { manifestId: manifest.id }).catch(() => {});
    setApprovedResults(declinedPlanText(folder));
    clearShellProposal();
  };

  const undo = (outcome: ShellRunResult) => {
    setStage({ name: "done", outcome, undoing: true });
    invoke("shell_run_undo", { runId: outcome.runId }).then(
      () => setStage({ name: "undone" }),
      () => setStage({ name: "done", outcome }),
    );
  };

  const writes = (stage.name === "ready" || stage.name === "running") && stage.manifest.writes;
  return (
    <section
      className={`agent-card agent-card--${stage.name === "refused" ? "rose" : "sage"}`}
      data-testid="agent-plan"
      data-stage={stage.name}
    >
      <div className="agent-card__head">
        <span className="agent-card__badge">{headLabel(stage)}</span>
        <span className="agent-card__where">{t("chat:agent.inFolder", { folder })}</span>
      </div>
      {stage.name === "preparing" && <p className="agent-card__intro">{t("chat:plan.checking")}</p>}
      {(stage.name === "ready" || stage.name === "running") && (
        <>
          <p className="agent-card__intro">{writes ? t("chat:plan.wouldChange") : t("chat:plan.onlyReads")}</p>
          <Steps manifest={stage.manifest} />
          <div className="agent-card__buttons">
            <button
              type="button"
              className="button button--ghost"
              disabled={stage.name === "running"}
              onClick={() => decline(stage.manifest)}
            >
              {t("chat:agent.no")}
            </button>
            <button
              type="button"
              className="button button--primary"
              data-testid="agent-plan-run"
              disabled={stage.name === "running"}
              onClick={() => run(stage.manifest)}
            >
              {stage.name === "running" ? t("chat:plan.running") : writes ? t("chat:plan.makeChanges") : t("chat:plan.runIt")}
            </button>
          </div>
        </>
      )}
      {stage.name === "done" && (
        <>
          <Outcome outcome={stage.outcome} />
          <div className="agent-card__buttons">
            {stage.outcome.canUndo && (
              <button type="button" className="button button--ghost" disabled={stage.undoing} onClick={() => undo(stage.outcome)}>
                {stage.undoing ? t("chat:plan.undoing") : t("chat:plan.undo")}
              </button>
            )}
            <button type="button" className="button button--ghost" onClick={clearShellProposal}>
              {t("chat:plan.close")}
            </button>
          </div>
        </>
      )}
      {stage.name === "refused" && (
        <>
          <p className="agent-card__intro">{t("chat:plan.willNotRun")}</p>
          <p className="agent-card__danger">{stage.reason}</p>
          <p className="agent-card__intro">{t("chat:plan.toldWhy")}</p>
          {stage.stoppedRetrying && <p className="agent-card__warning">{t("chat:plan.stoppedRetrying")}</p>}
          <div className="agent-card__buttons">
            <button type="button" className="button button--ghost" onClick={clearShellProposal}>
              {t("chat:plan.dismiss")}
            </button>
          </div>
        </>
      )}
      {stage.name === "undone" && (
        <>
          <p className="agent-card__intro">{t("chat:plan.putBackText")}</p>
          <div className="agent-card__buttons">
            <button type="button" className="button button--ghost" onClick={clearShellProposal}>
              {t("chat:plan.close")}
            </button>
          </div>
        </>
      )}
    </section>
  );
}
