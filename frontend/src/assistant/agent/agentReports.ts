// What the approval cards tell the assistant. The assistant reads these, so
// they stay in English whatever the interface language.
import type { ShellRunResult } from "../../bridge/commandTable";
import { CHANGE_FAILED, COMMAND_FAILED, READ_FAILED } from "./toolDispatch";
import type { Approval } from "./agentState";

export type ApprovalKind = "command" | "read" | "edit" | "write";

export function approvalKind(approval: Approval): ApprovalKind {
  switch (approval.file?.tool) {
    case undefined:
      return "command";
    case "file_read":
      return "read";
    case "file_write":
      return "write";
    default:
      return "edit";
  }
}

const DECLINED: Record<ApprovalKind, string> = {
  command: "The user declined to run this command. Do not run it again unless they ask.",
  read: "The user declined to let you read this file. Do not ask for it again unless they bring it up.",
  edit: "The user declined this change. Do not make it again unless they ask.",
  write: "The user declined this change. Do not make it again unless they ask.",
};

const FAILURE_PREFIX: Record<ApprovalKind, string> = {
  command: COMMAND_FAILED,
  read: READ_FAILED,
  edit: CHANGE_FAILED,
  write: CHANGE_FAILED,
};

export const declinedText = (approval: Approval) => DECLINED[approvalKind(approval)];
export const approvalFailure = (approval: Approval, error: unknown) => `${FAILURE_PREFIX[approvalKind(approval)]} ${String(error)}`;

/** The key the approved output is queued under: the command, or the file tool's command key. */
export function approvalKey(approval: Approval): string {
  if (!approval.file) return approval.command;
  return `${approval.file.tool}:${approval.folder.trim()}:${approval.file.path.trim()}`;
}

export const refusedPlanText = (folder: string, reason: string) =>
  `The commands proposed for ${folder} were REFUSED and did not run.\nReason: ${reason}\nRewrite them within what is allowed and propose again.`;

export const failedRunText = (folder: string, reason: string) => `The approved commands for ${folder} could not run.\nReason: ${reason}`;

export const declinedPlanText = (folder: string) =>
  `The commands proposed for ${folder} were DECLINED by the user and did not run. Do not propose them again unless asked.`;

const REPORT_LINES = 60;

export function runReport(folder: string, outcome: ShellRunResult): string {
  const lines = [`In ${folder}:`];
  for (const step of outcome.steps) {
    const output = step.lines.slice(0, REPORT_LINES);
    lines.push(output.length > 0 ? `$ ${step.command}\n${output.join("\n")}` : `$ ${step.command}`);
  }
  if (!outcome.completed) lines.push(`Stopped before finishing: ${outcome.deviation?.reason || "the folder had changed"}`);
  return lines.join("\n");
}
