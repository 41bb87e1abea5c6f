// The twelve category glyphs, drawn on a 24-unit grid in the current colour.
import type { ReactNode } from "react";
import type { CategoryIconId } from "../categories";

const GLYPHS: Record<CategoryIconId, ReactNode> = {
  tag: <path d="M4 12.5V5a1 1 0 0 1 1-1h7.5L20 11.5 12.5 19Zm4.5-4h.01" />,
  briefcase: <path d="M4 8.5h16V19H4Zm5-3h6v3H9ZM4 13h16" />,
  home: <path d="M4.5 10.5 12 4.5l7.5 6V19a1 1 0 0 1-1 1h-4v-5.5h-5V20h-4a1 1 0 0 1-1-1Z" />,
  star: <path d="m12 4 2.4 5 5.4.6-4 3.7 1.1 5.4L12 16l-4.9 2.7 1.1-5.4-4-3.7 5.4-.6Z" />,
  bolt: <path d="M13 3 5 13.5h6L10 21l8-10.5h-6Z" />,
  book: <path d="M5 5.5A1.5 1.5 0 0 1 6.5 4H19v14H6.5A1.5 1.5 0 0 0 5 19.5Zm0 14A1.5 1.5 0 0 0 6.5 21H19" />,
  heart: <path d="M12 19.5s-7-4.2-7-9.5a4 4 0 0 1 7-2.6A4 4 0 0 1 19 10c0 5.3-7 9.5-7 9.5Z" />,
  cart: <path d="M4 5h2l2 10h10l2-7H7M9.5 19.5h.01M16.5 19.5h.01" />,
  flag: <path d="M5.5 20.5V4.5M5.5 5h11l-2 4 2 4h-11" />,
  leaf: <path d="M5 19c0-8 5-13 14-14 0 9-5 14-13 14Zm0 0 7-7" />,
  calendar: <path d="M4.5 6.5h15v13h-15ZM4.5 10.5h15M8.5 4v4M15.5 4v4" />,
  dollar: <path d="M12 3.5v17M16 7.5c-.8-1.3-2.2-2-4-2-2.2 0-4 1.1-4 3s1.8 2.6 4 3 4 1.2 4 3.1-1.8 3.1-4 3.1c-1.9 0-3.4-.8-4.2-2.2" />,
};

export function CategoryIcon({ icon, size = 16, className }: { icon: CategoryIconId; size?: number; className?: string }) {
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
      {GLYPHS[icon] ?? GLYPHS.tag}
    </svg>
  );
}
