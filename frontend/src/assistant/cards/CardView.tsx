// The cards a reply can carry. Task cards read the live task list; the
// interactive ones send their answer as the user's next message.
import { createContext, useContext, useState } from "react";
import { t } from "../../appearance/i18n";
import { requestPage } from "../../bridge/navigation";
import { useTasks } from "../../tasks/taskStore";
import type { CardTag } from "./cardTags";

export interface AnswerContext {
  reply(text: string): void;
  interactive: boolean;
}

export const AnswerContextValue = createContext<AnswerContext>({ reply: () => {}, interactive: false });

const lines = (inner: string) =>
  inner
    .split("\n")
    .map((line) => line.replace(/^\s*[-*•]\s*/, "").trim())
    .filter((line) => line !== "");

function TaskCard({ card }: { card: CardTag }) {
  const { tasks, loaded } = useTasks();
  const task = tasks.find((item) => item.id === card.attributes.id);
  if (!loaded) return <div className="chat-card chat-card--skeleton" aria-busy="true" />;
  if (!task) {
    const title = card.attributes.title;
    return <div className="chat-card chat-card--missing">{title ? t("chat:cards.gone", { title }) : t("chat:cards.taskGone")}</div>;
  }
  const overdue = task.status !== "done" && !!task.scheduledStart && Date.parse(task.scheduledStart) < Date.now();
  return (
    <div className="chat-card chat-card--task" data-testid="chat-card-task" data-task-id={task.id}>
      <div className="chat-card__label eyebrow">{card.attributes.label || t("chat:cards.taskLabel")}</div>
      <div className="chat-card__row">
        <span className={overdue ? "chat-card__square chat-card__square--overdue" : "chat-card__square"} aria-hidden="true" />
        <span className="chat-card__title">{task.title || t("chat:cards.untitledTask")}</span>
      </div>
      <button
        type="button"
        className="button button--ghost chat-card__action"
        onClick={() => requestPage({ page: "tasks", taskId: task.id })}
      >
        {t("chat:cards.openTask")}
      </button>
    </div>
  );
}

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

function ChoicesCard({ card, interactive }: { card: CardTag; interactive: boolean }) {
  const options = lines(card.inner);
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

function ConfirmCard({ card, interactive }: { card: CardTag; interactive: boolean }) {
  const { answer, live, choose } = useAnswer(interactive);
  const confirm = card.attributes.confirm || t("chat:cards.yes");
  const cancel = card.attributes.cancel || t("chat:cards.no");
  const danger = /^(true|1|yes)$/i.test(card.attributes.danger ?? "");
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

function TipCard({ card }: { card: CardTag }) {
  return (
    <div className="chat-card chat-card--tip">
      {card.attributes.title && <div className="chat-card__label eyebrow">{card.attributes.title}</div>}
      <div>{card.inner.trim()}</div>
    </div>
  );
}

function RecapCard({ card }: { card: CardTag }) {
  return (
    <div className="chat-card chat-card--recap">
      {card.attributes.title && <div className="chat-card__label eyebrow">{card.attributes.title}</div>}
      <ul>
        {lines(card.inner).map((item, index) => (
          <li key={index}>{item}</li>
        ))}
      </ul>
    </div>
  );
}

export function CardView({ card, interactive }: { card: CardTag; interactive: boolean }) {
  switch (card.tag) {
    case "task":
      return <TaskCard card={card} />;
    case "choices":
      return <ChoicesCard card={card} interactive={interactive} />;
    case "confirm":
      return <ConfirmCard card={card} interactive={interactive} />;
    case "tip":
      return <TipCard card={card} />;
    case "recap":
      return <RecapCard card={card} />;
    default:
      return null;
  }
}
