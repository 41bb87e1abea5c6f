// A Markdown text field: the text is edited as written, grows with its content,
// and passes edits on at once or after a pause.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { classNames } from "../widgets/classNames";
import "./fields.css";

interface Props {
  value: string;
  onChange: (text: string) => void;
  seamless?: boolean;
  placeholder?: string;
  debounceMs?: number;
  autoFocus?: boolean;
  onBlur?: (text: string) => void;
  testId?: string;
}

export function MarkdownField({ value, onChange, seamless, placeholder, debounceMs = 0, autoFocus, onBlur, testId }: Props) {
  const [text, setText] = useState(value);
  const lastKnown = useRef(value);
  const held = useRef<{ timer: ReturnType<typeof setTimeout>; text: string } | null>(null);
  const ref = useRef<HTMLTextAreaElement>(null);
  const latestOnChange = useRef(onChange);
  latestOnChange.current = onChange;

  const flush = () => {
    if (!held.current) return;
    clearTimeout(held.current.timer);
    const pending = held.current.text;
    held.current = null;
    latestOnChange.current(pending);
  };

  useEffect(() => {
    if (value !== lastKnown.current) {
      lastKnown.current = value;
      setText(value);
    }
  }, [value]);

  useEffect(() => () => flush(), []);

  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${area.scrollHeight}px`;
  }, [text]);

  useEffect(() => {
    if (autoFocus && ref.current) {
      ref.current.focus();
      ref.current.setSelectionRange(ref.current.value.length, ref.current.value.length);
    }
  }, [autoFocus]);

  return (
    <textarea
      ref={ref}
      className={classNames("markdown-field", seamless && "markdown-field--seamless")}
      value={text}
      placeholder={placeholder}
      spellCheck={false}
      rows={1}
      data-testid={testId}
      onChange={(event) => {
        const next = event.target.value;
        setText(next);
        lastKnown.current = next;
        if (debounceMs <= 0) {
          onChange(next);
          return;
        }
        if (held.current) clearTimeout(held.current.timer);
        held.current = { text: next, timer: setTimeout(flush, debounceMs) };
      }}
      onBlur={() => {
        flush();
        onBlur?.(text);
      }}
    />
  );
}
