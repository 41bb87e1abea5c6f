// How demanding a task is, estimated from its title: the assistant's answer,
// or, when it cannot be asked, a reading of the title's words.
import { invoke } from "../bridge/commands";
import type { EnergyLevel } from "./taskRecord";

export interface EnergyEstimate {
  energyLevel: EnergyLevel;
  source: "ai" | "heuristic";
}

const HIGH_WORDS = [
  "refactor",
  "debug",
  "design",
  "draft",
  "write",
  "architect",
  "strategy",
  "proposal",
  "plan",
  "solve",
  "build",
  "implement",
  "analyze",
  "research",
];
const LOW_WORDS = [
  "email",
  "reply",
  "pay",
  "buy",
  "book",
  "schedule",
  "file",
  "sort",
  "organize",
  "clean",
  "check",
  "read",
  "review",
  "call",
  "renew",
  "submit",
];

const wordsOf = (title: string) => new Set(title.toLowerCase().split(/[^\p{L}\p{N}]+/u));

export function energyHeuristic(title: string): EnergyLevel {
  const words = wordsOf(title);
  if (HIGH_WORDS.some((word) => words.has(word))) return "high";
  if (LOW_WORDS.some((word) => words.has(word))) return "low";
  return "medium";
}

/** The title trimmed, in lower case, with each run of white space as one blank. */
export const titleFingerprint = (title: string) => title.trim().toLowerCase().replace(/\s+/g, " ");

const asEnergy = (value: unknown): EnergyLevel => (value === "high" || value === "low" ? value : "medium");

export async function inferEnergy(title: string): Promise<EnergyEstimate> {
  const trimmed = title.trim();
  if (trimmed === "") return { energyLevel: "medium", source: "heuristic" };
  try {
    const answer = await invoke("ai_infer_task_energy", { request: { title: trimmed } });
    return { energyLevel: asEnergy(answer?.energyLevel), source: "ai" };
  } catch {
    return { energyLevel: energyHeuristic(trimmed), source: "heuristic" };
  }
}
