// The interactive cards: a click sends the chosen answer as the user's next
// message, once, and only from the live message while nothing is typing.
import { createContext, useContext, useState } from "react";
import { t } from "../../appearance/i18n";
import { cardLines, isTruthyFlag } from "./cardContent";
import type { CardTag } from "./cardTags";

export interface AnswerContext {
  reply(text: string): void;
  interactive: boolean;
}

export const AnswerContextValue = createContext<AnswerContext>({ reply: () => {}, interactive: false });

function ChoiceButtons({
  options,
  onChoose,
  answer,
  interactive,
}: {
  options: string[];
  onChoose(option: string): void;
  answer: string | null;
  interactive: boolean;
}) {
  return (
    <div className="chat-card__choices">
      {options.map((option) => {
        const state = answer === null ? (interactive ? "live" : "spent") : answer === option ? "chosen" : "spent";
        return (
          <button
            key={option}
            type="button"
            className={`chat-choice chat-choice--${state}`}
            disabled={state !== "live"}
            onClick={() => onChoose(option)}
          >
            {option}
          </button>
        );
      })}
    </div>
  );
}

function useAnswer(interactive: boolean) {
  const context = useContext(AnswerContextValue);
  const [answer, setAnswer] = useState<string | null>(null);
  const live = interactive && context.interactive;
  const choose = (option: string) => {
    if (!live || answer !== null) return;
    setAnswer(option);
    context.reply(option);
  };
  return { answer, live, choose };
}

export function ChoicesCard({ card, interactive }: { card: CardTag; interactive: boolean }) {
  const options = cardLines(card.inner);
  const { answer, live, choose } = useAnswer(interactive);
  if (options.length === 0) return null;
  return (
    <div className="chat-card chat-card--choices" data-testid="chat-card-choices">
      <div className="chat-card__label eyebrow">{answer === null ? t("chat:cards.pickOne") : t("chat:cards.answered")}</div>
      {card.attributes.question && <div className="chat-card__title">{card.attributes.question}</div>}
      <ChoiceButtons options={options} onChoose={choose} answer={answer} interactive={live} />
    </div>
  );
}

export function ConfirmCard({ card, interactive }: { card: CardTag; interactive: boolean }) {
  const { answer, live, choose } = useAnswer(interactive);
  const confirm = card.attributes.confirm || t("chat:cards.yes");
  const cancel = card.attributes.cancel || t("chat:cards.no");
  const danger = isTruthyFlag(card.attributes.danger);
  return (
    <div
      className={danger ? "chat-card chat-card--confirm chat-card--danger" : "chat-card chat-card--confirm"}
      data-testid="chat-card-confirm"
    >
      <div className="chat-card__label eyebrow">{answer === null ? t("chat:cards.confirm") : t("chat:cards.answered")}</div>
      {card.attributes.question && <div className="chat-card__title">{card.attributes.question}</div>}
      {card.inner.trim() && <pre className="chat-card__preview">{card.inner.trim()}</pre>}
      <ChoiceButtons options={[cancel, confirm]} onChoose={choose} answer={answer} interactive={live} />
    </div>
  );
}
