import type { ReactNode } from "react";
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
}

export function SearchInput({ value, onChange, placeholder, size = "sm", autoFocus, trailing, ariaLabel }: Props) {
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
      />
      {value ? (
        <button type="button" className="search-input__clear" aria-label={t("common:searchinput.clearSearch")} onClick={() => onChange("")}>
          <Icon name="close" size={12} />
        </button>
      ) : (
        trailing
      )}
    </div>
  );
}
