// Every line icon of the front end, each drawing written once on a 24-unit
// grid in the current colour: the page and window icons of the shell, the
// glyphs of tab groups and of categories, the small icons beside page
// controls, and the brand mark.
import type { CSSProperties, ReactNode } from "react";
import type { GroupIcon } from "../layout/model";

interface IconProps {
  size?: number;
  className?: string;
}

interface LineSvgProps {
  size: number;
  strokeWidth: number;
  className?: string;
  style?: CSSProperties;
  children: ReactNode;
}

function LineSvg({ size, strokeWidth, className, style, children }: LineSvgProps) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      style={style}
    >
      {children}
    </svg>
  );
}

// The shell's icons, by page or control name.
const SHELL_GLYPHS: Record<string, ReactNode> = {
  today: (
    <>
      <circle cx="12" cy="12" r="4" />
      <path d="M12 3v2M12 19v2M3 12h2M19 12h2M5.6 5.6l1.4 1.4M17 17l1.4 1.4M5.6 18.4 7 17M17 7l1.4-1.4" />
    </>
  ),
  hub: (
    <>
      <rect x="4" y="4" width="7" height="7" rx="2" />
      <rect x="13" y="4" width="7" height="7" rx="2" />
      <rect x="4" y="13" width="7" height="7" rx="2" />
      <rect x="13" y="13" width="7" height="7" rx="2" />
    </>
  ),
  calendar: (
    <>
      <rect x="4" y="5" width="16" height="15" rx="3" />
      <path d="M4 10h16M9 3v4M15 3v4" />
    </>
  ),
  companion: <path d="M5 18.5V7a3 3 0 0 1 3-3h8a3 3 0 0 1 3 3v6a3 3 0 0 1-3 3H9l-4 2.5Z" />,
  tasks: (
    <>
      <path d="m5 7 1.5 1.5L9 6M5 13l1.5 1.5L9 12" />
      <path d="M12 7.5h7M12 13.5h7M5 19h14" />
    </>
  ),
  notes: (
    <>
      <path d="M6 3.5h8l4 4V20a.5.5 0 0 1-.5.5h-11A.5.5 0 0 1 6 20V4a.5.5 0 0 1 0-.5Z" />
      <path d="M14 3.5V8h4M9 12h6M9 16h4" />
    </>
  ),
  folders: <path d="M3.5 7a2 2 0 0 1 2-2h4l2 2h7a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2Z" />,
  flashcards: (
    <>
      <rect x="3.5" y="7" width="13" height="12" rx="2" />
      <path d="M8 4h10.5a2 2 0 0 1 2 2v10" />
    </>
  ),
  finance: (
    <>
      <path d="M4 19V5M4 19h16" />
      <path d="m7 15 4-4 3 3 5-6" />
    </>
  ),
  focus: (
    <>
      <circle cx="12" cy="12" r="8" />
      <circle cx="12" cy="12" r="4" />
      <circle cx="12" cy="12" r=".6" fill="currentColor" />
    </>
  ),
  habits: <path d="M12 20s-7-4.4-7-10a4 4 0 0 1 7-2.6A4 4 0 0 1 19 10c0 5.6-7 10-7 10Z" />,
  checkins: (
    <>
      <circle cx="12" cy="12" r="8" />
      <path d="M12 7.5V12l3 2" />
    </>
  ),
  automations: <path d="M13 3 5 13.5h6L10 21l8-10.5h-6Z" />,
  files: (
    <>
      <rect x="5" y="10.5" width="14" height="10" rx="2" />
      <path d="M8.5 10.5V7.5a3.5 3.5 0 0 1 7 0v3" />
    </>
  ),
  terminals: (
    <>
      <rect x="3.5" y="4.5" width="17" height="15" rx="2.5" />
      <path d="m7.5 10 2.5 2-2.5 2M12.5 15h4" />
    </>
  ),
  blank: <rect x="4.5" y="4.5" width="15" height="15" rx="3" strokeDasharray="3 3" />,
  settings: (
    <>
      <path d="M4 7h9M17 7h3M4 17h3M11 17h9" />
      <circle cx="15" cy="7" r="2" />
      <circle cx="9" cy="17" r="2" />
    </>
  ),
  account: (
    <>
      <circle cx="12" cy="9" r="3.5" />
      <path d="M5.5 19.5a6.5 6.5 0 0 1 13 0" />
    </>
  ),
  home: <path d="M4.5 10.5 12 4.5l7.5 6V19a1 1 0 0 1-1 1h-4v-5.5h-5V20h-4a1 1 0 0 1-1-1Z" />,
  search: (
    <>
      <circle cx="11" cy="11" r="6" />
      <path d="m20 20-4.5-4.5" />
    </>
  ),
  sidebar: (
    <>
      <rect x="3.5" y="4.5" width="17" height="15" rx="2.5" />
      <path d="M9.5 4.5v15" />
    </>
  ),
  back: <path d="m14.5 6-6 6 6 6" />,
  forward: <path d="m9.5 6 6 6-6 6" />,
  minimize: <path d="M6 12h12" />,
  maximize: <rect x="6" y="6" width="12" height="12" rx="1.5" />,
  close: <path d="M6.5 6.5 17.5 17.5M17.5 6.5 6.5 17.5" />,
  plus: <path d="M12 5.5v13M5.5 12h13" />,
  grip: (
    <>
      <circle cx="9" cy="7" r=".9" fill="currentColor" />
      <circle cx="15" cy="7" r=".9" fill="currentColor" />
      <circle cx="9" cy="12" r=".9" fill="currentColor" />
      <circle cx="15" cy="12" r=".9" fill="currentColor" />
      <circle cx="9" cy="17" r=".9" fill="currentColor" />
      <circle cx="15" cy="17" r=".9" fill="currentColor" />
    </>
  ),
  expand: <path d="M14 4.5h5.5V10M10 19.5H4.5V14M19.5 4.5 14 10M4.5 19.5 10 14" />,
  restore: <path d="M10 4.5V10H4.5M14 19.5V14h5.5M4.5 4.5 10 10M19.5 19.5 14 14" />,
  chevron: <path d="m8 10 4 4 4-4" />,
  // The settings sections' own.
  start: <path d="M12 3.5 14.2 9.8 20.5 12l-6.3 2.2L12 20.5l-2.2-6.3L3.5 12l6.3-2.2Z" />,
  bell: <path d="M6.5 16.5V11a5.5 5.5 0 0 1 11 0v5.5l1.5 2h-14ZM10 20.5a2 2 0 0 0 4 0" />,
  tag: <path d="M4 12.5V5a1 1 0 0 1 1-1h7.5L20 11.5 12.5 19Zm4.5-4h.01" />,
  memory: (
    <path d="M9 4.5a3 3 0 0 0-3 3 3 3 0 0 0-1.5 5.4A3.5 3.5 0 0 0 9 19.5h.5V4.5Zm6 0a3 3 0 0 1 3 3 3 3 0 0 1 1.5 5.4 3.5 3.5 0 0 1-4.5 6.6h-.5V4.5Z" />
  ),
  code: <path d="m8.5 7.5-5 4.5 5 4.5M15.5 7.5l5 4.5-5 4.5M13.5 5l-3 14" />,
  voice: <path d="M12 4a2.5 2.5 0 0 1 2.5 2.5v5a2.5 2.5 0 0 1-5 0v-5A2.5 2.5 0 0 1 12 4ZM6.5 11.5a5.5 5.5 0 0 0 11 0M12 17v3" />,
  download: <path d="M12 4v11m-4.5-4.5L12 15l4.5-4.5M5 19.5h14" />,
  organization: <path d="M4.5 20V6.5l7-2.5v16M11.5 9h8v11M3 20h18M7.5 9v.01M7.5 12.5v.01M7.5 16v.01M15 12.5h1.5M15 16h1.5" />,
};

export type IconName = keyof typeof SHELL_GLYPHS;

export function Icon({ name, size = 16, className }: IconProps & { name: string }) {
  return (
    <LineSvg size={size} strokeWidth={1.7} className={className}>
      {SHELL_GLYPHS[name] ?? SHELL_GLYPHS.blank}
    </LineSvg>
  );
}

// The glyph a tab group shows beside its name.
const GROUP_GLYPHS: Record<GroupIcon, ReactNode> = {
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
  calendar: SHELL_GLYPHS.calendar,
  mail: (
    <>
      <rect x="3.5" y="5.5" width="17" height="13" rx="2.5" />
      <path d="m4 7 8 6 8-6" />
    </>
  ),
  github: (
    <path d="M9 19c-4 1.3-4-2-6-2.5m12 5v-3.5a3 3 0 0 0-.9-2.4c2.8-.3 5.9-1.4 5.9-6.3a4.9 4.9 0 0 0-1.3-3.4 4.6 4.6 0 0 0-.1-3.4s-1.1-.3-3.5 1.3a12 12 0 0 0-6.2 0C6.5 2.8 5.4 3.1 5.4 3.1a4.6 4.6 0 0 0-.1 3.4A4.9 4.9 0 0 0 4 9.9c0 4.9 3 6 5.9 6.3a3 3 0 0 0-.9 2.4V22" />
  ),
  terminal: SHELL_GLYPHS.terminals,
  dumbbell: <path d="M6.5 7v10M17.5 7v10M4 9.5v5M20 9.5v5M6.5 12h11" />,
  meal: <path d="M7 3.5v17M4.5 3.5V8a2.5 2.5 0 0 0 5 0V3.5M17 20.5v-17c-2 1-3 4-3 8h3" />,
  weather: <path d="M7.5 18.5h10a3.5 3.5 0 0 0 .4-7 5.5 5.5 0 0 0-10.6 1.2 3 3 0 0 0 .2 5.8Z" />,
};

export function GroupGlyph({ icon, size = 14 }: { icon: GroupIcon; size?: number }) {
  // A stored group may name an icon this build does not know.
  return (
    <LineSvg size={size} strokeWidth={1.8}>
      {GROUP_GLYPHS[icon] ?? GROUP_GLYPHS.layers}
    </LineSvg>
  );
}

/** The twelve glyphs a category may wear. */
export const CATEGORY_ICONS = [
  "tag",
  "briefcase",
  "home",
  "star",
  "bolt",
  "book",
  "heart",
  "cart",
  "flag",
  "leaf",
  "calendar",
  "dollar",
] as const;
export type CategoryIconId = (typeof CATEGORY_ICONS)[number];

const CATEGORY_GLYPHS: Record<CategoryIconId, ReactNode> = {
  tag: SHELL_GLYPHS.tag,
  briefcase: <path d="M4 8.5h16V19H4Zm5-3h6v3H9ZM4 13h16" />,
  home: SHELL_GLYPHS.home,
  star: <path d="m12 4 2.4 5 5.4.6-4 3.7 1.1 5.4L12 16l-4.9 2.7 1.1-5.4-4-3.7 5.4-.6Z" />,
  bolt: SHELL_GLYPHS.automations,
  book: GROUP_GLYPHS.book,
  heart: GROUP_GLYPHS.heart,
  cart: <path d="M4 5h2l2 10h10l2-7H7M9.5 19.5h.01M16.5 19.5h.01" />,
  flag: <path d="M5.5 20.5V4.5M5.5 5h11l-2 4 2 4h-11" />,
  leaf: <path d="M5 19c0-8 5-13 14-14 0 9-5 14-13 14Zm0 0 7-7" />,
  calendar: <path d="M4.5 6.5h15v13h-15ZM4.5 10.5h15M8.5 4v4M15.5 4v4" />,
  dollar: <path d="M12 3.5v17M16 7.5c-.8-1.3-2.2-2-4-2-2.2 0-4 1.1-4 3s1.8 2.6 4 3 4 1.2 4 3.1-1.8 3.1-4 3.1c-1.9 0-3.4-.8-4.2-2.2" />,
};

export function CategoryIcon({ icon, size = 16, className }: IconProps & { icon: CategoryIconId }) {
  // A stored category may name an icon this build does not know.
  return (
    <LineSvg size={size} strokeWidth={1.8} className={className}>
      {CATEGORY_GLYPHS[icon] ?? CATEGORY_GLYPHS.tag}
    </LineSvg>
  );
}

/** The brand mark: an open ring with two dots, in the brand green. */
export function BrandMark({ size = 22 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 32 32" aria-hidden="true" className="brand-mark">
      <path d="M24.5 8.2A11 11 0 1 0 27 17.5" fill="none" stroke="rgb(163 177 138)" strokeWidth="3.4" strokeLinecap="round" />
      <circle cx="16" cy="16" r="3" fill="rgb(163 177 138)" />
      <circle cx="27" cy="11.5" r="2" fill="rgb(163 177 138)" />
    </svg>
  );
}

// The small icons pages use beside their controls.
function smallIcon(drawing: ReactNode, defaultSize = 15) {
  return function SmallIcon({ size = defaultSize, className }: IconProps) {
    return (
      <LineSvg size={size} strokeWidth={1.8} className={className}>
        {drawing}
      </LineSvg>
    );
  };
}

export function ChevronIcon({ size = 16, className, open }: IconProps & { open?: boolean }) {
  return (
    <LineSvg
      size={size}
      strokeWidth={1.8}
      className={className}
      style={{ transform: open ? "rotate(180deg)" : undefined, transition: "transform 160ms ease" }}
    >
      <path d="m7 10 5 5 5-5" />
    </LineSvg>
  );
}

export const MoreIcon = smallIcon(
  <>
    <circle cx="6" cy="12" r="1" fill="currentColor" />
    <circle cx="12" cy="12" r="1" fill="currentColor" />
    <circle cx="18" cy="12" r="1" fill="currentColor" />
  </>,
);
export const OpenIcon = smallIcon(
  <path d="M14 4.5h5.5V10M19.5 4.5 11 13M17.5 14v4a1.5 1.5 0 0 1-1.5 1.5H6A1.5 1.5 0 0 1 4.5 18V8A1.5 1.5 0 0 1 6 6.5h4" />,
);
export const PencilIcon = smallIcon(GROUP_GLYPHS.pencil);
export const PinIcon = smallIcon(<path d="M9 4.5h6l-1 5 3 3H7l3-3ZM12 12.5V20" />);
export const RestoreIcon = smallIcon(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4.5 9M4.5 4.5V9H9" />);
export const SlidersIcon = smallIcon(<path d="M4 7h9M17 7h3M4 17h3M11 17h9M15 5v4M9 15v4" />);
export const StatusIcon = smallIcon(<circle cx="12" cy="12" r="7" />);
export const TrashIcon = smallIcon(<path d="M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 12.5h9l1-12.5M10 11v5M14 11v5" />);
export const FolderIcon = smallIcon(SHELL_GLYPHS.folders);
export const BellIcon = smallIcon(SHELL_GLYPHS.bell);
export const ShareIcon = smallIcon(
  <>
    <circle cx="9" cy="8" r="3.2" />
    <path d="M3.5 19c.6-3.2 2.8-5 5.5-5s4.9 1.8 5.5 5" />
    <circle cx="16.5" cy="9" r="2.6" />
    <path d="M15.5 14.1c2.5-.3 4.4 1.3 5 4.4" />
  </>,
);
