// The card registry: each tag's parser and view. The reply text splitter
// finds the tags; this module draws them.
import type { ComponentType } from "react";
import { ChoicesCard, ConfirmCard } from "./AnswerCards";
import { DiffCard, RecapCard, SourcesCard, TipCard } from "./ContentCards";
import { FinanceCard } from "./FinanceCard";
import { AutomationCard, DeckCard, NoteCard } from "./RecordCards";
import type { CardTag } from "./cardTags";
import { EventCard, TaskCard, TaskListCard } from "./TaskCards";

export { AnswerContextValue, type AnswerContext } from "./AnswerCards";

export interface CardDefinition {
  tag: string;
  view: ComponentType<{ card: CardTag; interactive: boolean }>;
}

export function createCardRegistry(definitions: CardDefinition[]): Map<string, CardDefinition> {
  const registry = new Map<string, CardDefinition>();
  for (const definition of definitions) {
    const tag = definition.tag.toLowerCase();
    if (registry.has(tag)) throw new Error(`duplicate card tag: ${tag}`);
    registry.set(tag, definition);
  }
  return registry;
}

const REGISTRY = createCardRegistry([
  { tag: "open-tasks", view: TaskListCard },
  { tag: "task-list", view: TaskListCard },
  { tag: "recap", view: RecapCard },
  { tag: "tip", view: TipCard },
  { tag: "task", view: TaskCard },
  { tag: "event", view: EventCard },
  { tag: "note", view: NoteCard },
  { tag: "finance", view: FinanceCard },
  { tag: "automation", view: AutomationCard },
  { tag: "deck", view: DeckCard },
  { tag: "choices", view: ChoicesCard },
  { tag: "confirm", view: ConfirmCard },
  { tag: "diff", view: DiffCard },
  { tag: "sources", view: SourcesCard },
]);

export function CardView({ card, interactive }: { card: CardTag; interactive: boolean }) {
  const View = REGISTRY.get(card.tag)?.view;
  return View ? <View card={card} interactive={interactive} /> : null;
}
