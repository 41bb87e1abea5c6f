export interface ReasoningStep {
  text: string;
  tool?: string;
  args?: string;
  at?: number;
  output?: string;
}

export type TurnSegment = { kind: "text"; text: string } | { kind: "reasoning"; steps: ReasoningStep[]; durationMs?: number };

export interface TurnProgress {
  segments: TurnSegment[];
  steps: ReasoningStep[];
  activeText: string | null;
  activeTool: string | null;
}

export const EMPTY_PROGRESS: TurnProgress = { segments: [], steps: [], activeText: null, activeTool: null };

export interface ChatError {
  kind: string;
  message: string;
  retryText: string;
}

export interface TurnAttachment {
  id: string;
  kind: "image" | "document";
  name: string;
  mime: string;
}

export interface ChatMessage {
  id: string;
  role: "user" | "zintra";
  text: string;
  references?: unknown[];
  attachments?: TurnAttachment[];
  tools?: string[];
  segments?: TurnSegment[];
  reasoning?: ReasoningStep[];
}
