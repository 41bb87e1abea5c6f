// The deck's badge: its icon on a rounded square in its accent colour.
import type { ReactNode } from "react";
import { DECK_ACCENTS, DECK_ICONS } from "../flashcardRecords";

const PATHS: Record<string, ReactNode> = {
  cards: <path d="M7 4.5h10a1.5 1.5 0 0 1 1.5 1.5v12a1.5 1.5 0 0 1-1.5 1.5H7A1.5 1.5 0 0 1 5.5 18V6A1.5 1.5 0 0 1 7 4.5ZM9 2.5h10.5V17" />,
  book: <path d="M5 5.5A2 2 0 0 1 7 3.5h11.5v15H7a2 2 0 0 0-2 2Zm0 15a2 2 0 0 1 2-2h11.5v2" />,
  globe: (
    <path d="M12 3.5a8.5 8.5 0 1 0 0 17 8.5 8.5 0 0 0 0-17Zm-8.5 8.5h17M12 3.5c2.5 2.4 3.5 5.3 3.5 8.5s-1 6.1-3.5 8.5c-2.5-2.4-3.5-5.3-3.5-8.5s1-6.1 3.5-8.5Z" />
  ),
  idea: (
    <path d="M9 17.5h6M10 20.5h4M12 3.5a5.5 5.5 0 0 0-3.3 9.9c.7.5 1.3 1.4 1.3 2.3v.3h4v-.3c0-.9.6-1.8 1.3-2.3A5.5 5.5 0 0 0 12 3.5Z" />
  ),
  flask: <path d="M9.5 3.5h5M10.5 3.5v5.5L5 18.2a1.5 1.5 0 0 0 1.3 2.3h11.4a1.5 1.5 0 0 0 1.3-2.3L13.5 9V3.5M7.5 14.5h9" />,
  code: <path d="M8.5 7.5 4 12l4.5 4.5M15.5 7.5 20 12l-4.5 4.5M13.5 5l-3 14" />,
  sigma: <path d="M17.5 5.5v-2h-11l6 8.5-6 8.5h11v-2" />,
  music: <path d="M9 18V5.5l10-2V16M9 18a2.5 2.5 0 1 1-5 0 2.5 2.5 0 0 1 5 0Zm10-2a2.5 2.5 0 1 1-5 0 2.5 2.5 0 0 1 5 0Z" />,
  star: <path d="m12 3.5 2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8Z" />,
};

export function DeckIcon({ icon, size }: { icon: string; size: number }) {
  const name = (DECK_ICONS as readonly string[]).includes(icon) ? icon : "cards";
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {PATHS[name]}
    </svg>
  );
}

const SIZES = { large: [52, 24], medium: [38, 17], small: [30, 14] } as const;

export function DeckBadge({ icon, accent, size }: { icon: string; accent: string; size: keyof typeof SIZES }) {
  const [box, glyph] = SIZES[size];
  const tint = (DECK_ACCENTS as readonly string[]).includes(accent) ? `deck-badge--${accent}` : "";
  return (
    <span className={`deck-badge ${tint}`} style={{ width: box, height: box }}>
      <DeckIcon icon={icon} size={glyph} />
    </span>
  );
}
