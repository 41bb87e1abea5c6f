// Labels typed beside a field: Enter, a comma or leaving the field adds one.
import { useState } from "react";
import { t } from "../appearance/i18n";
import { classNames } from "./classNames";
import "../styles/tagInput.css";

export function cleanTag(text: string): string {
  return text.trim().replace(/^#/, "").toLowerCase();
}

interface Props {
  tags: string[];
  onChange: (tags: string[]) => void;
  placeholder?: string;
  autoFocus?: boolean;
}

export function TagInput({ tags, onChange, placeholder, autoFocus }: Props) {
  const [typed, setTyped] = useState("");
  const commit = () => {
    const tag = cleanTag(typed);
    setTyped("");
    if (tag && !tags.includes(tag)) onChange([...tags, tag]);
  };
  return (
    <div className="tag-input">
      {tags.map((tag) => (
        <span key={tag} className="tag-input__tag">
          #{tag}
          <button
            type="button"
            aria-label={t("tasks:labels.remove", { tag })}
            onClick={() => onChange(tags.filter((other) => other !== tag))}
          >
            ×
          </button>
        </span>
      ))}
      <input
        className={classNames("tag-input__field")}
        value={typed}
        placeholder={placeholder}
        autoFocus={autoFocus}
        spellCheck={false}
        onChange={(event) => setTyped(event.target.value)}
        onBlur={commit}
        onKeyDown={(event) => {
          if (event.key === "Enter" || event.key === ",") {
            event.preventDefault();
            commit();
          } else if (event.key === "Backspace" && typed === "" && tags.length > 0) {
            onChange(tags.slice(0, -1));
          }
        }}
      />
    </div>
  );
}
