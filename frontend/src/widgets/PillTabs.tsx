import { Fragment, useLayoutEffect, useRef, useState } from "react";
import { classNames } from "./classNames";

interface PillOption<T extends string> {
  value: T;
  label: string;
  tone?: "sage" | "rose";
  leadingDot?: boolean;
  count?: number;
  dividerBefore?: boolean;
}

interface Props<T extends string> {
  value: T;
  onChange: (value: T) => void;
  options: readonly PillOption<T>[];
  ariaLabel?: string;
}

/** A row of pills whose highlight slides to the active one. */
export function PillTabs<T extends string>({ value, onChange, options, ariaLabel }: Props<T>) {
  const rowRef = useRef<HTMLDivElement>(null);
  const [highlight, setHighlight] = useState<{ left: number; width: number } | null>(null);
  useLayoutEffect(() => {
    const row = rowRef.current;
    if (!row) return;
    const measure = () => {
      const active = row.querySelector<HTMLElement>(".pill-tabs__option.is-active");
      setHighlight(active ? { left: active.offsetLeft, width: active.offsetWidth } : null);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(row);
    return () => observer.disconnect();
  }, [value, options]);
  return (
    <div ref={rowRef} className="pill-tabs" role="tablist" aria-label={ariaLabel}>
      {highlight && (
        <span className="pill-tabs__highlight" style={{ transform: `translateX(${highlight.left}px)`, width: highlight.width }} />
      )}
      {options.map((option) => (
        <Fragment key={option.value}>
          {option.dividerBefore && <span className="pill-tabs__divider" />}
          <button
            type="button"
            role="tab"
            aria-selected={option.value === value}
            className={classNames("pill-tabs__option", option.value === value && "is-active", option.tone === "rose" && "is-rose")}
            onClick={() => onChange(option.value)}
          >
            {option.leadingDot && <span className="pill-tabs__dot" />}
            {option.label}
            {option.count !== undefined && <span className="pill-tabs__count">{option.count}</span>}
          </button>
        </Fragment>
      ))}
    </div>
  );
}
