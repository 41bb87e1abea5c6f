// Reply text: GitHub-flavoured Markdown (no raw HTML, the library's own URL
// check) with the reply cards in between. Links open in the browser only.
import { Fragment, memo, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from "react";
import ReactMarkdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { invoke } from "../../bridge/commands";
import { t } from "../../appearance/i18n";
import { createReplySplitter, type ReplyPart } from "../cards/cardTags";
import { CardView } from "../cards/CardView";
import { fadeCharacters, prefersReducedMotion } from "./fadeCharacters";
import { markdownBlocks } from "./markdownBlocks";

function openLink(event: MouseEvent<HTMLAnchorElement>, href: string | undefined): void {
  event.preventDefault();
  event.stopPropagation();
  if (href && /^(https?:|mailto:)/i.test(href))
    invoke("open_external", { url: href }).catch((error) => console.warn("[zintra] open link failed:", error));
}

const components = {
  a: ({ href, children }: { href?: string; children?: ReactNode }) => (
    <a href={href} onClick={(event) => openLink(event, href)} rel="noreferrer">
      {children}
    </a>
  ),
};

const remarkPlugins = [remarkGfm];
const fadingPlugins = [fadeCharacters];

const MarkdownBlock = memo(function MarkdownBlock({ text, fade }: { text: string; fade: boolean }) {
  return (
    <ReactMarkdown remarkPlugins={remarkPlugins} rehypePlugins={fade ? fadingPlugins : undefined} skipHtml components={components}>
      {text}
    </ReactMarkdown>
  );
});

/** Each block is rendered on its own, so a growing text renders again only its last; the line feeds between them are the ones the whole text's rendering has. */
export const MarkdownPart = memo(function MarkdownPart({ text, fade = false }: { text: string; fade?: boolean }) {
  const blocks = useMemo(() => markdownBlocks(text), [text]);
  return (
    <div className="chat-markdown">
      {blocks.map((block, index) => (
        <Fragment key={index}>
          {index > 0 && "\n"}
          <MarkdownBlock text={block} fade={fade} />
        </Fragment>
      ))}
    </div>
  );
});

function PendingCard({ streaming }: { streaming: boolean }) {
  if (!streaming)
    return (
      <div className="chat-card chat-card--pending" data-testid="chat-card-pending">
        {t("chat:cards.building")}
      </div>
    );
  return (
    <div className="chat-card chat-card--pending chat-card--writing" data-testid="chat-card-pending">
      {t("chat:cards.writing")}
      <span className="chat-dots" aria-hidden="true">
        <span />
        <span />
        <span />
      </span>
    </div>
  );
}

function Part({ part, interactive, streaming }: { part: ReplyPart; interactive: boolean; streaming: boolean }) {
  if (part.kind === "markdown") return <MarkdownPart text={part.text} fade={streaming && !prefersReducedMotion()} />;
  if (part.kind === "card-pending") return <PendingCard streaming={streaming} />;
  return (
    <SmoothHeight className="chat-card-frame">
      <CardView card={part.card} interactive={interactive} />
    </SmoothHeight>
  );
}

/** A box whose height follows its content's, so that growth and shrinking are animated by its class. */
export function SmoothHeight({ className, children }: { className: string; children: ReactNode }) {
  const inner = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const element = inner.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const measure = () => setHeight(Math.ceil(element.getBoundingClientRect().height) + 1);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return (
    <div className={`smooth-height ${className}`} style={height === null ? undefined : { height }}>
      <div ref={inner} className="smooth-height__inner">
        {children}
      </div>
    </div>
  );
}

/** Splits once per text; a growing reply only re-reads what follows its last card. */
export function ReplyText({ text, interactive = false, streaming = false }: { text: string; interactive?: boolean; streaming?: boolean }) {
  const splitter = useRef(createReplySplitter());
  const parts = useMemo(() => splitter.current(text), [text]);
  return (
    <div className="chat-reply">
      {parts.map((part, index) => (
        <Part key={index} part={part} interactive={interactive} streaming={streaming} />
      ))}
    </div>
  );
}
