import { useEffect, useMemo, useState } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import { classNames } from "../../widgets/classNames";
import { PanelTitle, Row, StatusMessage } from "../../widgets/SettingsRows";
import {
  curatedModels,
  matchesQuery,
  modelDetail,
  normalizeCatalogue,
  readChatModel,
  writeChatModel,
  type ChatModel,
  type ModelCatalogue,
} from "../../assistant/engine/chatModels";

const tx = (key: string, options?: Record<string, unknown>) => t(`developer:model.${key}`, options);

function ModelRow({ model, chosen, onChoose }: { model: ChatModel; chosen: boolean; onChoose: () => void }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={chosen}
      className={classNames("option-tile model-row", chosen && "is-active")}
      onClick={onChoose}
    >
      <span className="model-row__name">{model.name}</span>
      <code className="model-row__id">{model.id}</code>
      <span className="model-row__detail">{modelDetail(model, tx("priceNotListed"))}</span>
    </button>
  );
}

export function ChatModelPanel() {
  const [catalogue, setCatalogue] = useState<ModelCatalogue | null>(null);
  const [chosen, setChosen] = useState(readChatModel);
  const [showAll, setShowAll] = useState(false);
  const [query, setQuery] = useState("");
  const [message, setMessage] = useState<string | null>(null);

  useEffect(() => {
    invoke("ai_models_list").then(
      (value) => setCatalogue(normalizeCatalogue(value)),
      (error) => {
        console.warn("[zintra] list chat models failed:", error);
        setCatalogue(normalizeCatalogue(null));
      },
    );
  }, []);

  const shortList = useMemo(() => {
    if (!catalogue) return [];
    const list = curatedModels(catalogue);
    const current = chosen && catalogue.models.find((model) => model.id === chosen);
    return current && !list.includes(current) ? [...list, current] : list;
  }, [catalogue, chosen]);

  const choose = (id: string | null) => {
    writeChatModel(id);
    const stored = readChatModel();
    setChosen(stored);
    setMessage(stored ? tx("newMessagesRunOn", { id: stored }) : tx("backToAutomatic"));
  };

  const shown = showAll && catalogue ? catalogue.models.filter((model) => matchesQuery(model, query)) : shortList;

  return (
    <section className="settings-panel-block" data-testid="developer-chat-model">
      <PanelTitle>{tx("title")}</PanelTitle>
      <Row label={tx("whichModel")} hint={tx("whichModelHint")}>
        <code data-testid="chat-model-chosen">{chosen ?? tx("automatic")}</code>
      </Row>
      {catalogue === null && <div className="settings-row__hint">{tx("loading")}</div>}
      {catalogue && catalogue.models.length === 0 && (
        <div className="settings-row__hint">
          {catalogue.defaultModel ? tx("catalogueUnreadable", { model: catalogue.defaultModel }) : tx("catalogueUnreadableNoDefault")}
        </div>
      )}
      {catalogue && catalogue.models.length > 0 && (
        <div className="model-list" role="radiogroup" aria-label={tx("whichModel")} data-arrows="vertical">
          <button
            type="button"
            role="radio"
            aria-checked={chosen === null}
            className={classNames("option-tile model-row", chosen === null && "is-active")}
            onClick={() => choose(null)}
          >
            <span className="model-row__name">{tx("automaticChoice")}</span>
            <span className="model-row__detail">
              {catalogue.routingEnabled ? tx("picksPerMessage") : tx("always", { model: catalogue.defaultModel })}
            </span>
          </button>
          {showAll && (
            <input
              className="input"
              type="search"
              placeholder={tx("searchModels", { count: catalogue.models.length })}
              aria-label={tx("searchModels", { count: catalogue.models.length })}
              value={query}
              onChange={(e) => setQuery(e.target.value)}
            />
          )}
          <div className={classNames("model-list__rows", showAll && "is-scrolling")}>
            {shown.map((model) => (
              <ModelRow key={model.id} model={model} chosen={chosen === model.id} onChoose={() => choose(model.id)} />
            ))}
            {showAll && shown.length === 0 && <div className="settings-row__hint">{tx("nothingMatches", { query: query.trim() })}</div>}
          </div>
          <button type="button" className="link-button" onClick={() => setShowAll(!showAll)}>
            {showAll ? tx("showFewer") : tx("showAll", { count: catalogue.models.length })}
          </button>
        </div>
      )}
      <StatusMessage text={message} />
    </section>
  );
}
