// Line icons of the shell, drawn on a 24-unit grid with the current colour.
import type { ReactNode } from "react";

interface IconProps {
  size?: number;
  className?: string;
}

function Svg({ size = 16, className, children }: IconProps & { children: ReactNode }) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.7}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}

const PATHS: Record<string, ReactNode> = {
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
};

export type IconName = keyof typeof PATHS;

export function Icon({ name, ...props }: IconProps & { name: string }) {
  return <Svg {...props}>{PATHS[name] ?? PATHS.blank}</Svg>;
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
