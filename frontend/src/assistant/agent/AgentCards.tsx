// The two cards at the foot of the chat: the plan card for a shell proposal and
// the approval card for single commands and file operations. When an answer
// should reach the assistant, the chat continues once it is free.
import { useEffect, useRef, useState } from "react";
import { clearApprovals, useAgentState } from "./agentState";
import { ApprovalCard } from "./ApprovalCard";
import { PlanCard } from "./PlanCard";
import "./agent.css";

/** A counter raised when an answer should reach the assistant; the next turn that starts takes it. */
function useContinueTrigger(busy: boolean, onContinue: () => boolean, onTurnStarted?: () => void): () => void {
  const [counter, setCounter] = useState(0);
  const handled = useRef(0);
  const wasBusy = useRef(busy);
  useEffect(() => {
    const started = busy && !wasBusy.current;
    wasBusy.current = busy;
    if (counter === handled.current) return;
    if (started) {
      handled.current = counter;
      onTurnStarted?.();
    } else if (!busy) onContinue();
  }, [busy, counter]);
  return () => setCounter((value) => value + 1);
}

export function AgentCards({ busy, onContinue }: { busy: boolean; onContinue: () => boolean }) {
  const { approvals, proposal } = useAgentState();
  const [settledRound, setSettledRound] = useState<string | null>(null);
  const raisePlan = useContinueTrigger(busy, onContinue);
  const raiseApproval = useContinueTrigger(busy, onContinue, clearApprovals);
  const round = approvals.map((approval) => approval.id).join("\n");
  return (
    <div className="agent-cards">
      {proposal && <PlanCard key={`${proposal.raisedAt}-${proposal.folder}`} proposal={proposal} onAnswered={raisePlan} />}
      {approvals.length > 0 && settledRound !== round && (
        <ApprovalCard
          key={round}
          approvals={approvals}
          onSettled={() => {
            setSettledRound(round);
            raiseApproval();
          }}
        />
      )}
    </div>
  );
}
