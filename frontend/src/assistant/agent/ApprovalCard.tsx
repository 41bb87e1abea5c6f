// The approval card: the exact commands or file changes the assistant asked
// for, run only after the user's click.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import { CommandLine } from "../views/CommandLine";
import { approvalFailure, approvalKey, approvalKind, declinedText } from "./agentReports";
import { approvalReasonText } from "./approvalReasons";
import { clearApprovals, clearApprovalsWaiting, queueApprovedOutput, SEVERITIES, type Approval, type Severity } from "./agentState";
import { useStreamedOutput } from "./streamedOutput";

export function cardSeverity(approvals: Approval[]): Severity {
  return approvals.reduce<Severity>(
    (highest, approval) => (SEVERITIES.indexOf(approval.severity) > SEVERITIES.indexOf(highest) ? approval.severity : highest),
    "unknown",
  );
}

const tone = (severity: Severity) =>
  severity === "destructive" || severity === "system" ? "rose" : severity === "network" ? "amber" : "sage";

/** The programs "Always allow" offers: only when every approval names one, each once, in order. */
export function allowablePrograms(approvals: Approval[]): string[] {
  if (approvals.length === 0 || approvals.some((approval) => approval.programs.length === 0)) return [];
  return [...new Set(approvals.flatMap((approval) => approval.programs))];
}

function texts(approvals: Approval[]) {
  const kinds = approvals.map(approvalKind);
  const first = approvals[0];
  if (approvals.length === 1) {
    const kind = kinds[0];
    return {
      where:
        kind === "command"
          ? t("chat:agent.inFolder", { folder: first.folder })
          : t(`chat:agent.where.${kind}`, { path: first.file!.path, folder: first.folder }),
      ask: t(`chat:agent.ask.${kind}`),
      intro: `${t("chat:agent.this", { reason: approvalReasonText(first.reason) })} ${t(`chat:agent.intro.${kind}`)}`,
      confirm: t(`chat:agent.confirm.${kind}`),
      running: t(`chat:agent.running.${kind}`),
    };
  }
  const count = approvals.length;
  const group = kinds.every((kind) => kind === "command") ? "commands" : kinds.every((kind) => kind !== "command") ? "files" : "mixed";
  return {
    where: t("chat:agent.inFolder", { folder: first.folder }),
    ask: t(`chat:agent.many.${group}.ask`, { count }),
    intro: t(`chat:agent.many.${group}.intro`),
    confirm: t(`chat:agent.many.${group}.confirm`, { count }),
    running: t(`chat:agent.many.${group}.running`),
  };
}

function ApprovalItem({ approval, several }: { approval: Approval; several: boolean }) {
  return (
    <li className="agent-item">
      {several && <div className="agent-item__reason">{t("chat:agent.this", { reason: approvalReasonText(approval.reason) })}</div>}
      {approval.file ? <pre className="agent-item__file">{approval.command}</pre> : <CommandLine command={approval.command} />}
    </li>
  );
}

/** How the card's commands will be confined, when it holds any; the least confined one speaks for all. */
export function cardConfinement(approvals: Approval[]): Approval["confinement"] {
  const kinds = approvals.filter((approval) => !approval.file && approval.confinement).map((approval) => approval.confinement);
  return kinds.includes("none") ? "none" : kinds[0];
}

function ConfinementLine({ approvals }: { approvals: Approval[] }) {
  const confinement = cardConfinement(approvals);
  if (!confinement) return null;
  return (
    <p
      className={confinement === "none" ? "agent-card__warning" : "agent-card__intro"}
      data-testid="agent-confinement"
      data-confinement={confinement}
    >
      {t(`chat:agent.confinement.${confinement}`)}
    </p>
  );
}

export function ApprovalCard({ approvals, onSettled }: { approvals: Approval[]; onSettled(): void }) {
  const [running, setRunning] = useState(false);
  // The command running now, whose output the card shows and which the user can stop.
  const [runningId, setRunningId] = useState<string | null>(null);
  const streamed = useStreamedOutput(runningId);
  const severity = cardSeverity(approvals);
  const programs = allowablePrograms(approvals);
  const text = texts(approvals);

  const approveAll = async () => {
    clearApprovalsWaiting();
    setRunning(true);
    for (const approval of approvals) {
      setRunningId(approval.file ? null : approval.id);
      try {
        const answer = await invoke("agent_terminal_approve", { id: approval.id });
        queueApprovedOutput({ command: approvalKey(approval), output: answer?.output ?? "" });
      } catch (error) {
        queueApprovedOutput({
          command: approvalKey(approval),
          output: approvalFailure(approval, error instanceof Error ? error.message : error),
        });
      }
    }
    setRunningId(null);
    onSettled();
  };

  const stop = () => {
    if (runningId) invoke("agent_terminal_cancel", { id: runningId }).catch(() => {});
  };

  const alwaysAllow = async () => {
    setRunning(true);
    for (const program of programs) await invoke("agent_terminal_allow_program", { program }).catch(() => {});
    await approveAll();
  };

  const declineAll = () => {
    clearApprovalsWaiting();
    for (const approval of approvals) {
      invoke("agent_terminal_decline", { id: approval.id }).catch(() => {});
      queueApprovedOutput({ command: approvalKey(approval), output: declinedText(approval) });
    }
    clearApprovals();
  };

  return (
    <section
      className={`agent-card agent-card--${tone(severity)}`}
      data-testid="agent-approval"
      data-severity={severity}
      aria-label={text.ask}
    >
      <div className="agent-card__head">
        <span className={`agent-card__badge agent-card__badge--${tone(severity)}`}>
          {t(`chat:agent.badge.${approvalKind(approvals[0])}`)}
        </span>
        <span className="agent-card__where">{text.where}</span>
      </div>
      <div className="agent-card__ask">{text.ask}</div>
      <p className="agent-card__intro">{text.intro}</p>
      <ConfinementLine approvals={approvals} />
      <ol className="agent-items">
        {approvals.map((approval) => (
          <ApprovalItem key={approval.id} approval={approval} several={approvals.length > 1} />
        ))}
      </ol>
      {runningId && streamed && (
        <div className="agent-output" data-testid="agent-streamed-output">
          <pre>{streamed}</pre>
        </div>
      )}
      <div className="agent-card__buttons">
        {runningId && (
          <button type="button" className="button button--ghost" data-testid="agent-stop" onClick={stop}>
            {t("chat:agent.stop")}
          </button>
        )}
        <button type="button" className="button button--ghost" disabled={running} onClick={declineAll}>
          {t("chat:agent.no")}
        </button>
        {programs.length > 0 && (
          <button type="button" className="button button--ghost" disabled={running} onClick={() => void alwaysAllow()}>
            {t("chat:agent.alwaysAllow", { programs: programs.join(", ") })}
          </button>
        )}
        <button
          type="button"
          className="button button--primary"
          data-testid="agent-approve"
          disabled={running}
          onClick={() => void approveAll()}
        >
          {running ? text.running : text.confirm}
        </button>
      </div>
    </section>
  );
}
