// One step of a reply's work: its icon, its caption and, for the tools that
// touch the computer, the command or file with its output or diff.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { commandKey, useCachedToolOutput } from "../engine/toolOutput";
import type { ReasoningStep } from "../engine/turnTypes";
import { CommandLine } from "./CommandLine";
import { diffCounts, diffLineClass, outputLines } from "./diffLines";
import { stepVerdict, toolDomain } from "./stepSummary";

const COLLAPSED_LINES = 3;
const FILE_MARKERS: Record<string, string> = { file_read: "read", file_edit: "edit", file_write: "write" };

function argumentsOf(step: ReasoningStep): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(step.args ?? "");
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

const nonBlank = (value: unknown) => (typeof value === "string" && value.trim() !== "" ? value.trim() : null);

function FilePath({ path }: { path: string }) {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1;
  return (
    <span className="step-block__path">
      <span className="step-block__dir">{path.slice(0, cut)}</span>
      <strong>{path.slice(cut)}</strong>
    </span>
  );
}

/** The lines a collapsed block shows: for a diff its first changes, else its first lines. */
export function collapsedLines(lines: string[], diff: boolean): string[] {
  if (diff) {
    const changed = lines.filter((line) => ["added", "removed"].includes(diffLineClass(line)));
    if (changed.length > 0) return changed.slice(0, COLLAPSED_LINES);
  }
  return lines.slice(0, COLLAPSED_LINES);
}

function toggleLabel(lines: string[], diff: boolean): string {
  const { added, removed } = diffCounts(lines);
  if (diff && added + removed > 0) return t("chat:step.diff", { added, removed });
  return t("chat:step.output", { count: lines.length });
}

function OutputLines({ lines, diff }: { lines: string[]; diff: boolean }) {
  return (
    <pre className="step-block__output">
      {lines.map((line, index) => (
        <div key={index} className={diff ? `chat-diff__line chat-diff__line--${diffLineClass(line)}` : undefined}>
          {line || " "}
        </div>
      ))}
    </pre>
  );
}

function CommandBlock({ step }: { step: ReasoningStep }) {
  const [open, setOpen] = useState(false);
  const cached = useCachedToolOutput(commandKey(step.tool, step.args));
  const args = argumentsOf(step);
  const command = step.tool === "run_terminal" ? nonBlank(args.command) : null;
  const path = step.tool && FILE_MARKERS[step.tool] ? nonBlank(args.path) : null;
  if (!command && !path) return null;
  const folder = nonBlank(args.folder);
  const output = step.output ?? cached;
  const verdict = stepVerdict(output);
  const diff = step.tool === "file_edit";
  const lines = output === null ? [] : outputLines(output);
  const shown = open ? lines : collapsedLines(lines, diff);
  const hidden = lines.length - shown.length;
  return (
    <div className="step-block" data-testid="step-block">
      <div className="step-block__head">
        {command ? <CommandLine command={command} /> : <span className="step-block__marker">{FILE_MARKERS[step.tool!]}</span>}
        {path && <FilePath path={path} />}
        {verdict && <span className={`chat-step__verdict chat-step__verdict--${verdict.kind}`}>{verdict.label}</span>}
        {folder && <span className="step-block__folder">{t("chat:agent.inFolder", { folder })}</span>}
      </div>
      {output !== null &&
        (lines.length === 0 ? (
          <div className="step-block__empty">{diff ? t("chat:step.noChanges") : t("chat:step.noOutput")}</div>
        ) : (
          <>
            <OutputLines lines={shown} diff={diff} />
            {!open && hidden > 0 && <div className="step-block__more">{t("chat:step.more", { count: hidden })}</div>}
            <button type="button" className="chat-action step-block__toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
              {toggleLabel(lines, diff)}
            </button>
          </>
        ))}
    </div>
  );
}

export function StepRow({ step, connect, active = false }: { step: ReasoningStep; connect: boolean; active?: boolean }) {
  const verdict = stepVerdict(step.output);
  const tone = verdict?.kind === "failed" ? "failed" : verdict?.kind === "declined" ? "declined" : "ok";
  return (
    <li
      className={`chat-step chat-step--${tone}${connect ? " chat-step--connected" : ""}${active ? " is-active" : ""}`}
      data-tool={step.tool ?? ""}
    >
      <span className="chat-step__icon" data-domain={toolDomain(step.tool)} aria-hidden="true" />
      <div className="chat-step__body">
        <span className="chat-step__text">{step.text}</span>
        <CommandBlock step={step} />
      </div>
    </li>
  );
}
