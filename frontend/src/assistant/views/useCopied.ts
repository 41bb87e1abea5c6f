import { useEffect, useState } from "react";

const COPIED_MS = 1600;

/** Writes a text to the clipboard; `copied` reads true for a moment after. */
export function useCopied(): [boolean, (text: string) => void] {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  return [
    copied,
    (text: string) => {
      void navigator.clipboard?.writeText(text).catch(() => {});
      setCopied(true);
    },
  ];
}
