// The window's side of the tools that touch the computer: each call goes to the
// native side, which runs it at once when safe or holds it for the user's approval.
import { invoke } from "../../bridge/commands";
import type { AgentCommandOutcome } from "../../bridge/commandTable";
import type { StreamStep } from "../engine/streamChat";
import { commandKey, rememberToolOutput } from "../engine/toolOutput";
import { addApproval, setShellProposal, SEVERITIES, type Severity } from "./agentState";

export const COMMAND_FAILED = "The command could not be run:";
export const READ_FAILED = "The file could not be read:";
export const CHANGE_FAILED = "The change could not be made:";
const DESKTOP_FAILED = "the desktop could not carry it out.";
const COMMAND_NO_REASON = "nothing ran, and no reason came back.";
const FILE_NO_REASON = "nothing happened, and no reason came back.";

type Args = Record<string, unknown>;

function argumentObject(text: string | undefined): Args | null {
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Args) : null;
  } catch {
    return null;
  }
}

const nonBlank = (value: unknown): string | null => (typeof value === "string" && value.trim() !== "" ? value.trim() : null);
const naturalNumber = (value: unknown) => (typeof value === "number" && Number.isInteger(value) && value >= 0 ? value : undefined);

interface Gated {
  folder: string;
  failurePrefix: string;
  noReason: string;
  file?: { tool: string; path: string };
  run(): Promise<AgentCommandOutcome>;
}

/** What the call's outcome tells the assistant; an approval is held for the user instead. */
async function settleGated(gated: Gated, key: string): Promise<void> {
  let outcome: AgentCommandOutcome;
  try {
    outcome = await gated.run();
  } catch {
    rememberToolOutput(key, `${gated.failurePrefix} ${DESKTOP_FAILED}`);
    return;
  }
  if (outcome.kind === "approval") {
    const severity = SEVERITIES.includes(outcome.severity as Severity) ? (outcome.severity as Severity) : "unknown";
    addApproval({
      id: outcome.id,
      command: outcome.command,
      folder: outcome.folder || gated.folder,
      reason: outcome.reason,
      severity,
      programs: Array.isArray(outcome.programs) ? outcome.programs : [],
      ...(gated.file ? { file: gated.file } : {}),
      ...(outcome.confinement ? { confinement: outcome.confinement } : {}),
      raisedAt: Date.now(),
    });
    return;
  }
  const output = outcome.output ?? "";
  if (outcome.refused) rememberToolOutput(key, `${gated.failurePrefix} ${output.trim() || gated.noReason}`);
  else rememberToolOutput(key, output);
}

function proposeShell(args: Args): void {
  const folder = nonBlank(args.folder);
  const commands = Array.isArray(args.commands) ? args.commands.map(nonBlank).filter((c): c is string => c !== null) : [];
  if (folder && commands.length > 0) setShellProposal({ folder, commands, raisedAt: Date.now() });
}

function gatedCall(tool: string, args: Args, streamId: string, armed: boolean): Gated | null {
  const folder = nonBlank(args.folder);
  if (!folder) return null;
  if (tool === "run_terminal") {
    const command = nonBlank(args.command);
    if (!command) return null;
    return {
      folder,
      failurePrefix: COMMAND_FAILED,
      noReason: COMMAND_NO_REASON,
      run: () => invoke("agent_terminal_execute", { streamId, folder, command, armed }),
    };
  }
  const path = nonBlank(args.path);
  if (!path) return null;
  const file = { tool, path };
  const common = { folder, noReason: FILE_NO_REASON, file };
  if (tool === "file_read") {
    const offset = naturalNumber(args.offset);
    const limit = naturalNumber(args.limit);
    return {
      ...common,
      failurePrefix: READ_FAILED,
      run: () =>
        invoke("agent_files_read", {
          streamId,
          folder,
          path,
          ...(offset !== undefined ? { offset } : {}),
          ...(limit !== undefined ? { limit } : {}),
          armed,
        }),
    };
  }
  if (tool === "file_edit") {
    const oldText = [args.oldText, args.old_text].find((v): v is string => typeof v === "string");
    const newText = [args.newText, args.new_text].find((v): v is string => typeof v === "string");
    const replaceAll = [args.replaceAll, args.replace_all].find((v): v is boolean => typeof v === "boolean");
    if (!oldText || newText === undefined) return null;
    return {
      ...common,
      failurePrefix: CHANGE_FAILED,
      run: () =>
        invoke("agent_files_edit", {
          streamId,
          folder,
          path,
          oldText,
          newText,
          ...(replaceAll !== undefined ? { replaceAll } : {}),
          armed,
        }),
    };
  }
  if (tool === "file_write") {
    if (typeof args.content !== "string") return null;
    const content = args.content;
    return { ...common, failurePrefix: CHANGE_FAILED, run: () => invoke("agent_files_write", { streamId, folder, path, content, armed }) };
  }
  return null;
}

/** Runs the front-end side of a step's tool; unreadable arguments do nothing. Resolves when the outcome is known. */
export function dispatchToolStep(step: Pick<StreamStep, "tool" | "args" | "streamId">, armed: boolean): Promise<void> {
  const args = argumentObject(step.args);
  if (!step.tool || !args) return Promise.resolve();
  if (step.tool === "shell_propose") {
    proposeShell(args);
    return Promise.resolve();
  }
  const gated = gatedCall(step.tool, args, step.streamId, armed);
  const key = commandKey(step.tool, step.args);
  if (!gated || key === null) return Promise.resolve();
  return settleGated(gated, key);
}
