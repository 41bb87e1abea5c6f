// Reply cards arrive as XML-like tags inside the reply text; this module finds
// them without touching the Markdown around them.
export const CARD_TAGS = [
  "open-tasks",
  "task-list",
  "recap",
  "tip",
  "task",
  "event",
  "note",
  "finance",
  "automation",
  "deck",
  "choices",
  "confirm",
  "diff",
  "sources",
] as const;

export interface CardTag {
  tag: string;
  attributes: Record<string, string>;
  inner: string;
}

export type ReplyPart = { kind: "markdown"; text: string } | { kind: "card"; card: CardTag } | { kind: "card-pending" };

const TAG_NAMES = [...CARD_TAGS].sort((a, b) => b.length - a.length).join("|");
const OPENING = new RegExp(`<(${TAG_NAMES})((?:\\s+[\\w-]+\\s*=\\s*(?:"[^"]*"|'[^']*'))*)\\s*(/?)>`, "gi");
const ANY_TAG = new RegExp(`</?(${TAG_NAMES})((?:\\s+[\\w-]+\\s*=\\s*(?:"[^"]*"|'[^']*'))*)\\s*/?>`, "gi");
const ATTRIBUTE = /([\w-]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;

export function parseAttributes(text: string): Record<string, string> {
  const attributes: Record<string, string> = {};
  for (const match of text.matchAll(ATTRIBUTE)) attributes[match[1].toLowerCase()] = match[2] ?? match[3] ?? "";
  return attributes;
}

type Found = { start: number; end: number; card: CardTag } | { start: number; pending: true };

function* cardsIn(text: string): Generator<Found> {
  OPENING.lastIndex = 0;
  let match: RegExpExecArray | null;
  while ((match = OPENING.exec(text)) !== null) {
    const tag = match[1].toLowerCase();
    const attributes = parseAttributes(match[2]);
    const afterOpening = match.index + match[0].length;
    if (match[3] === "/") {
      yield { start: match.index, end: afterOpening, card: { tag, attributes, inner: "" } };
      continue;
    }
    const closing = text.slice(afterOpening).search(new RegExp(`</${tag}\\s*>`, "i"));
    if (closing < 0) {
      yield { start: match.index, pending: true };
      return;
    }
    const closeMatch = new RegExp(`</${tag}\\s*>`, "i").exec(text.slice(afterOpening + closing))!;
    const end = afterOpening + closing + closeMatch[0].length;
    yield { start: match.index, end, card: { tag, attributes, inner: text.slice(afterOpening, afterOpening + closing) } };
    OPENING.lastIndex = end;
  }
}

export function splitReply(text: string): ReplyPart[] {
  const parts: ReplyPart[] = [];
  let position = 0;
  const pushMarkdown = (chunk: string) => {
    if (chunk.trim() !== "") parts.push({ kind: "markdown", text: chunk });
  };
  for (const found of cardsIn(text)) {
    pushMarkdown(text.slice(position, found.start));
    if ("pending" in found) {
      parts.push({ kind: "card-pending" });
      return parts;
    }
    parts.push({ kind: "card", card: found.card });
    position = found.end;
    if (text[position] === "\n") position += 1;
    else if (text.startsWith("\r\n", position)) position += 2;
  }
  pushMarkdown(text.slice(position));
  return parts;
}

function startsAPartialTag(fragment: string): boolean {
  if (fragment === "" || fragment === "/") return true;
  const word = (/^\/?([\w-]*)/.exec(fragment)?.[1] ?? "").toLowerCase();
  if (word === "") return false;
  return CARD_TAGS.some((tag) => tag.startsWith(word) || word.startsWith(tag));
}

/** The prose that may be typed out while a reply streams: no card, and no tag fragment. */
export function visibleReplyText(text: string): string {
  let prose = "";
  let position = 0;
  let stoppedAt: number | null = null;
  for (const found of cardsIn(text)) {
    prose += text.slice(position, found.start);
    if ("pending" in found) {
      stoppedAt = found.start;
      break;
    }
    position = found.end;
  }
  if (stoppedAt === null) prose += text.slice(position);
  const lastOpen = prose.lastIndexOf("<");
  if (lastOpen >= 0 && !prose.slice(lastOpen).includes(">") && startsAPartialTag(prose.slice(lastOpen + 1))) {
    return prose.slice(0, lastOpen).trimEnd();
  }
  return prose;
}

export function stripCards(text: string): string {
  let result = "";
  let position = 0;
  for (const found of cardsIn(text)) {
    if ("pending" in found) break;
    result += text.slice(position, found.start) + " ";
    position = found.end;
  }
  result += text.slice(position);
  return result.replace(ANY_TAG, " ");
}

interface SplitMemo {
  text: string;
  /** Parts up to and including the last complete card; they cannot change as the text grows. */
  settled: ReplyPart[];
  settledEnd: number;
}

/**
 * A reply splitter for text that grows at its end: the parts before the last
 * complete card are kept, so each delta only re-reads the text after it.
 */
export function createReplySplitter(): (text: string) => ReplyPart[] {
  let memo: SplitMemo = { text: "", settled: [], settledEnd: 0 };
  return (text) => {
    if (!text.startsWith(memo.text)) memo = { text: "", settled: [], settledEnd: 0 };
    const tail = text.slice(memo.settledEnd);
    const tailParts = splitReply(tail);
    let lastCard = -1;
    tailParts.forEach((part, index) => {
      if (part.kind === "card") lastCard = index;
    });
    let settledEnd = memo.settledEnd;
    if (lastCard >= 0) {
      let position = 0;
      for (const found of cardsIn(tail)) {
        if ("pending" in found) break;
        position = found.end;
      }
      // The line break a card swallows may still be on its way.
      const after = tail.slice(position, position + 2);
      if (after === "" || after === "\r") lastCard = -1;
      else settledEnd += position + (after[0] === "\n" ? 1 : after === "\r\n" ? 2 : 0);
    }
    memo = { text, settled: [...memo.settled, ...tailParts.slice(0, lastCard + 1)], settledEnd };
    return [...memo.settled, ...tailParts.slice(lastCard + 1)];
  };
}
