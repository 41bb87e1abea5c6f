import type { ReactNode } from "react";
import type { GroupIcon } from "../layout/model";

const GLYPHS: Partial<Record<GroupIcon, ReactNode>> = {
  layers: <path d="m12 4 8 4-8 4-8-4Zm-8 8 8 4 8-4M4 16l8 4 8-4" />,
  bullseye: (
    <>
      <circle cx="12" cy="12" r="8" />
      <circle cx="12" cy="12" r="3.5" />
    </>
  ),
  compass: (
    <>
      <circle cx="12" cy="12" r="8" />
      <path d="m15 9-2 4-4 2 2-4Z" />
    </>
  ),
  book: <path d="M5 5.5A1.5 1.5 0 0 1 6.5 4H19v14H6.5A1.5 1.5 0 0 0 5 19.5Zm0 14A1.5 1.5 0 0 0 6.5 21H19" />,
  waves: <path d="M3.5 9c2.5-2 4.5-2 7 0s4.5 2 7 0M3.5 15c2.5-2 4.5-2 7 0s4.5 2 7 0" />,
  clock: (
    <>
      <circle cx="12" cy="12" r="8" />
      <path d="M12 8v4l2.5 1.5" />
    </>
  ),
  heart: <path d="M12 19.5s-7-4.2-7-9.5a4 4 0 0 1 7-2.6A4 4 0 0 1 19 10c0 5.3-7 9.5-7 9.5Z" />,
  gift: (
    <>
      <rect x="4.5" y="9" width="15" height="11" rx="1.5" />
      <path d="M3.5 9h17M12 9v11M12 9S10.5 4.5 8.5 5s0 4 3.5 4Zm0 0s1.5-4.5 3.5-4-0 4-3.5 4Z" />
    </>
  ),
  pencil: <path d="m5 19 1-4L15.5 5.5a2 2 0 0 1 3 3L9 18Z" />,
  wallet: (
    <>
      <rect x="3.5" y="6" width="17" height="13" rx="2.5" />
      <path d="M15 12.5h5.5" />
    </>
  ),
  cards: (
    <>
      <rect x="3.5" y="7" width="12" height="13" rx="2" />
      <path d="M8 4h10.5a2 2 0 0 1 2 2v11" />
    </>
  ),
  calendar: (
    <>
      <rect x="4" y="5" width="16" height="15" rx="3" />
      <path d="M4 10h16M9 3v4M15 3v4" />
    </>
  ),
  mail: (
    <>
      <rect x="3.5" y="5.5" width="17" height="13" rx="2.5" />
      <path d="m4 7 8 6 8-6" />
    </>
  ),
  github: (
    <path d="M9 19c-4 1.3-4-2-6-2.5m12 5v-3.5a3 3 0 0 0-.9-2.4c2.8-.3 5.9-1.4 5.9-6.3a4.9 4.9 0 0 0-1.3-3.4 4.6 4.6 0 0 0-.1-3.4s-1.1-.3-3.5 1.3a12 12 0 0 0-6.2 0C6.5 2.8 5.4 3.1 5.4 3.1a4.6 4.6 0 0 0-.1 3.4A4.9 4.9 0 0 0 4 9.9c0 4.9 3 6 5.9 6.3a3 3 0 0 0-.9 2.4V22" />
  ),
  terminal: (
    <>
      <rect x="3.5" y="4.5" width="17" height="15" rx="2.5" />
      <path d="m7.5 10 2.5 2-2.5 2M12.5 15h4" />
    </>
  ),
  dumbbell: <path d="M6.5 7v10M17.5 7v10M4 9.5v5M20 9.5v5M6.5 12h11" />,
  meal: <path d="M7 3.5v17M4.5 3.5V8a2.5 2.5 0 0 0 5 0V3.5M17 20.5v-17c-2 1-3 4-3 8h3" />,
  weather: <path d="M7.5 18.5h10a3.5 3.5 0 0 0 .4-7 5.5 5.5 0 0 0-10.6 1.2 3 3 0 0 0 .2 5.8Z" />,
};

export function GroupGlyph({ icon, size = 14 }: { icon: GroupIcon; size?: number }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {GLYPHS[icon] ?? GLYPHS.layers}
    </svg>
  );
}
