// The small shared icons pages use beside their controls.
import type { ReactNode } from "react";

interface Props {
  size?: number;
  className?: string;
}

function make(paths: ReactNode, defaultSize = 15) {
  return function SmallIcon({ size = defaultSize, className }: Props) {
    return (
      <svg
        className={className}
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
        {paths}
      </svg>
    );
  };
}

export function ChevronIcon({ size = 16, className, open }: Props & { open?: boolean }) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      style={{ transform: open ? "rotate(180deg)" : undefined, transition: "transform 160ms ease" }}
    >
      <path d="m7 10 5 5 5-5" />
    </svg>
  );
}

export const MoreIcon = make(
  <>
    <circle cx="6" cy="12" r="1" fill="currentColor" />
    <circle cx="12" cy="12" r="1" fill="currentColor" />
    <circle cx="18" cy="12" r="1" fill="currentColor" />
  </>,
);
export const OpenIcon = make(
  <path d="M14 4.5h5.5V10M19.5 4.5 11 13M17.5 14v4a1.5 1.5 0 0 1-1.5 1.5H6A1.5 1.5 0 0 1 4.5 18V8A1.5 1.5 0 0 1 6 6.5h4" />,
);
export const PencilIcon = make(<path d="m5 19 1-4L15.5 5.5a2 2 0 0 1 3 3L9 18Z" />);
export const PinIcon = make(<path d="M9 4.5h6l-1 5 3 3H7l3-3ZM12 12.5V20" />);
export const RestoreIcon = make(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4.5 9M4.5 4.5V9H9" />);
export const SlidersIcon = make(<path d="M4 7h9M17 7h3M4 17h3M11 17h9M15 5v4M9 15v4" />);
export const StatusIcon = make(<circle cx="12" cy="12" r="7" />);
export const TrashIcon = make(<path d="M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 12.5h9l1-12.5M10 11v5M14 11v5" />);
export const FolderIcon = make(<path d="M3.5 7a2 2 0 0 1 2-2h4l2 2h7a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2Z" />);
