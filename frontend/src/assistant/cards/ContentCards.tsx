// Cards drawn from the tag's own content: a recap, a tip, a proposed change and sources.
import { useState } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import { diffCounts, diffLineClass } from "../views/diffLines";
import { useCopied } from "../views/useCopied";
import { recapItems, sourceEntries, type RecapItem } from "./cardContent";
import { parseAttributes, type CardTag } from "./cardTags";

function TimelineItem({ item }: { item: RecapItem }) {
  return (
    <li className="chat-timeline__item">
      <span className="chat-timeline__time">{item.start ? (item.end ? `${item.start}–${item.end}` : item.start) : ""}</span>
      <span className="chat-timeline__dot" aria-hidden="true" />
      <span className="chat-timeline__label">{item.label}</span>
      {item.duration && <span className="chat-card__chip">{item.duration}</span>}
    </li>
  );
}

export function RecapCard({ card }: { card: CardTag }) {
  const { items, timeline } = recapItems(card.inner);
  return (
    <div className="chat-card chat-card--recap" data-testid="chat-card-recap">
      {card.attributes.title && <div className="chat-card__label eyebrow">{card.attributes.title}</div>}
      {timeline ? (
        <ol className="chat-timeline" data-testid="chat-recap-timeline">
          {items.map((item, index) => (
            <TimelineItem key={index} item={item} />
          ))}
        </ol>
      ) : (
        <ul>
          {items.map((item, index) => (
            <li key={index}>{item.label}</li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function TipCard({ card }: { card: CardTag }) {
  return (
    <div className="chat-card chat-card--tip">
      {card.attributes.title && <div className="chat-card__label eyebrow">{card.attributes.title}</div>}
      <div>{card.inner.trim()}</div>
    </div>
  );
}

const SHOWN_DIFF_LINES = 14;

export function DiffCard({ card }: { card: CardTag }) {
  const lines = card.inner
    .replace(/^\r?\n/, "")
    .trimEnd()
    .split(/\r?\n/);
  const [expanded, setExpanded] = useState(false);
  const [copied, copy] = useCopied();
  if (card.inner.trim() === "") return null;
  const { added, removed } = diffCounts(lines);
  const shown = expanded ? lines : lines.slice(0, SHOWN_DIFF_LINES);
  return (
    <div className="chat-card chat-card--diff" data-testid="chat-card-diff">
      <div className="chat-card__head">
        <span className="chat-card__label eyebrow">{t("chat:cards.proposedChange")}</span>
        {card.attributes.path && <code className="chat-card__path">{card.attributes.path}</code>}
        <span className="chat-card__meta">
          +{added} −{removed}
        </span>
        <button type="button" className="chat-action" onClick={() => copy(lines.join("\n"))}>
          {copied ? t("chat:actions.copied") : t("chat:actions.copy")}
        </button>
      </div>
      {card.attributes.title && <div className="chat-card__title">{card.attributes.title}</div>}
      <pre className="chat-diff">
        {shown.map((line, index) => (
          <div key={index} className={`chat-diff__line chat-diff__line--${diffLineClass(line)}`}>
            {line || " "}
          </div>
        ))}
      </pre>
      {lines.length > SHOWN_DIFF_LINES && (
        <button type="button" className="chat-action" onClick={() => setExpanded(!expanded)}>
          {expanded ? t("chat:cards.showLess") : t("chat:cards.showAll", { count: lines.length })}
        </button>
      )}
    </div>
  );
}

function openSource(url: string): void {
  if (/^(https?:|mailto:)/i.test(url))
    invoke("open_external", { url }).catch((error) => console.warn("[zintra] open source failed:", error));
}

export function SourcesCard({ card }: { card: CardTag }) {
  const entries = sourceEntries(card.inner, parseAttributes);
  if (entries.length === 0) return null;
  return (
    <div className="chat-card chat-card--sources" data-testid="chat-card-sources">
      <div className="chat-card__label eyebrow">
        {entries.length === 1 ? t("chat:cards.source") : t("chat:cards.sources", { count: entries.length })}
      </div>
      <ol className="chat-sources">
        {entries.map((entry, index) => (
          <li key={index}>
            <button type="button" className="chat-source" onClick={() => openSource(entry.url)}>
              <span className="chat-source__title">{entry.title}</span>
              {entry.host && <span className="chat-card__meta">{entry.host}</span>}
              {entry.snippet && <span className="chat-source__snippet">{entry.snippet}</span>}
            </button>
          </li>
        ))}
      </ol>
    </div>
  );
}
