import type { KeyboardEvent, ReactNode } from "react";
import { t } from "../appearance/i18n";
import { Icon } from "./icons";
import { classNames } from "./classNames";

interface Props {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  size?: "sm" | "lg";
  autoFocus?: boolean;
  trailing?: ReactNode;
  ariaLabel?: string;
  onKeyDown?: (event: KeyboardEvent<HTMLInputElement>) => void;
  /** When the input drives a list of results: the list's id and the id of its active result. */
  listbox?: { id: string; activeId?: string };
}

export function SearchInput({ value, onChange, placeholder, size = "sm", autoFocus, trailing, ariaLabel, onKeyDown, listbox }: Props) {
  return (
    <div className={classNames("search-input", `search-input--${size}`)}>
      <Icon name="search" size={size === "lg" ? 18 : 15} />
      <input
        type="text"
        value={value}
        autoFocus={autoFocus}
        aria-label={ariaLabel ?? placeholder ?? t("common:searchinput.search")}
        placeholder={placeholder ?? t("common:searchinput.search")}
        autoComplete="off"
        spellCheck={false}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
        role={listbox ? "combobox" : undefined}
        aria-expanded={listbox ? true : undefined}
        aria-controls={listbox?.id}
        aria-activedescendant={listbox?.activeId}
      />
      {value ? (
        <button
          type="button"
          className="search-input__clear"
          data-arrows-skip
          aria-label={t("common:searchinput.clearSearch")}
          onClick={() => onChange("")}
        >
          <Icon name="close" size={12} />
        </button>
      ) : (
        trailing
      )}
    </div>
  );
}
