// The outline beside the reading column: short bars for the headings, the
// list itself on hover or focus.
import { useEffect, useState, type RefObject } from "react";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import type { OutlineEntry } from "../editor/headingOutline";

const COLUMN = 672;
const MIN_MARGIN = 56;

function useSideMargin(area: RefObject<HTMLElement | null>): number {
  const [margin, setMargin] = useState(0);
  useEffect(() => {
    const element = area.current;
    if (!element) return;
    const measure = () => {
      const width = element.clientWidth;
      setMargin((width - Math.min(width, COLUMN)) / 2);
      element.style.setProperty("--note-page-width", `${width}px`);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [area]);
  return margin;
}

function useActiveHeading(outline: OutlineEntry[], area: RefObject<HTMLElement | null>): [string | null, (id: string) => void] {
  const [active, setActive] = useState<string | null>(null);
  useEffect(() => {
    const root = area.current;
    if (!root || outline.length === 0) return;
    const visible = new Set<string>();
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const id = (entry.target as HTMLElement).dataset.outlineId ?? "";
          if (entry.isIntersecting) visible.add(id);
          else visible.delete(id);
        }
        const first = outline.find((item) => visible.has(item.id));
        if (first) setActive(first.id);
      },
      { root, rootMargin: "0px 0px -65% 0px" },
    );
    for (const item of outline) {
      const heading = root.querySelector(`[data-outline-id="${item.id}"]`);
      if (heading) observer.observe(heading);
    }
    return () => observer.disconnect();
  }, [outline, area]);
  return [active, setActive];
}

export function OutlineRail({ outline, scrollArea }: { outline: OutlineEntry[]; scrollArea: RefObject<HTMLElement | null> }) {
  const margin = useSideMargin(scrollArea);
  const [active, setActive] = useActiveHeading(outline, scrollArea);
  if (outline.length < 2 || margin < MIN_MARGIN) return null;
  const go = (id: string) => {
    scrollArea.current?.querySelector(`[data-outline-id="${id}"]`)?.scrollIntoView({ behavior: "smooth", block: "start" });
    setActive(id);
  };
  return (
    <nav className="outline-rail" aria-label={t("notes:noteeditor.outline")}>
      <div className="outline-rail__bars" aria-hidden="true">
        {outline.map((item) => (
          <span
            key={item.id}
            className={classNames("outline-rail__bar", `outline-rail__bar--${item.level}`, active === item.id && "is-active")}
          />
        ))}
      </div>
      <div className="outline-rail__list" data-arrows="vertical">
        {outline.map((item) => (
          <button
            key={item.id}
            type="button"
            className={classNames("outline-rail__entry", active === item.id && "is-active")}
            style={{ paddingLeft: `${(item.level - 1) * 12 + 8}px` }}
            onClick={() => go(item.id)}
          >
            {item.text}
          </button>
        ))}
      </div>
    </nav>
  );
}
