// What the assistant asked to do on the computer and what the user answered.
// One per window, in memory only: a reload drops unanswered requests (the
// native side keeps its own record of what it asked).
import { createModuleStore, useModuleStore } from "../../storage/moduleStore";
import type { CommandConfinement } from "../../bridge/commandTable";
import type { ApprovedOutput } from "../engine/history";

export type Severity = "unknown" | "write" | "interpreter" | "network" | "destructive" | "system";
export const SEVERITIES: readonly Severity[] = ["unknown", "write", "interpreter", "network", "destructive", "system"];

export interface Approval {
  id: string;
  command: string;
  folder: string;
  /** Worded to follow "This ". */
  reason: string;
  severity: Severity;
  programs: string[];
  file?: { tool: string; path: string };
  /** For a command: how it will be confined. */
  confinement?: CommandConfinement;
  raisedAt: number;
}

export interface ShellProposal {
  folder: string;
  commands: string[];
  raisedAt: number;
}

interface AgentState {
  approvals: Approval[];
  approvalsWaiting: boolean;
  approvedOutputs: ApprovedOutput[];
  approvedResults: string | null;
  proposal: ShellProposal | null;
  proposalWaiting: boolean;
}

const INITIAL: AgentState = {
  approvals: [],
  approvalsWaiting: false,
  approvedOutputs: [],
  approvedResults: null,
  proposal: null,
  proposalWaiting: false,
};

const store = createModuleStore<AgentState>(INITIAL);
const update = (change: Partial<AgentState>) => store.set((state) => ({ ...state, ...change }));

/** Adding an approval already listed replaces it in place. */
export function addApproval(approval: Approval): void {
  store.set((state) => {
    const index = state.approvals.findIndex((item) => item.id === approval.id);
    const approvals = index < 0 ? [...state.approvals, approval] : state.approvals.map((item, i) => (i === index ? approval : item));
    return { ...state, approvals, approvalsWaiting: true };
  });
}

export const pendingApprovals = () => store.get().approvals;
export const clearApprovals = () => update({ approvals: [], approvalsWaiting: false });
export const clearApprovalsWaiting = () => update({ approvalsWaiting: false });
export const isCommandWaiting = () => store.get().approvalsWaiting && store.get().approvals.length > 0;

export const queueApprovedOutput = (output: ApprovedOutput) =>
  store.set((state) => ({ ...state, approvedOutputs: [...state.approvedOutputs, output] }));
export const approvedOutputs = () => store.get().approvedOutputs;
export const clearApprovedOutputs = () => update({ approvedOutputs: [] });

export const setApprovedResults = (text: string) => update({ approvedResults: text });
export const approvedResults = () => store.get().approvedResults;
export const clearApprovedResults = () => update({ approvedResults: null });

export const setShellProposal = (proposal: ShellProposal) => update({ proposal, proposalWaiting: true });
export const shellProposal = () => store.get().proposal;
export const isProposalWaiting = () => store.get().proposalWaiting && store.get().proposal !== null;
export const clearProposalWaiting = () => update({ proposalWaiting: false });
export const clearShellProposal = () => update({ proposal: null, proposalWaiting: false });

export function useAgentState(): AgentState {
  return useModuleStore(store);
}

export function resetAgentStateForTests(): void {
  store.set(INITIAL);
}
