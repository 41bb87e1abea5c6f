import type { ButtonHTMLAttributes, ReactNode } from "react";
import { classNames } from "./classNames";

interface Props extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "title"> {
  title: string;
  tone?: "default" | "terminal";
  size?: "sm" | "md";
  children: ReactNode;
}

/** A small square button whose title is its accessible name. */
export function IconButton({ title, tone = "default", size = "md", className, children, ...rest }: Props) {
  return (
    <button
      type="button"
      aria-label={title}
      title={title}
      className={classNames("icon-button", `icon-button--${size}`, tone === "terminal" && "icon-button--terminal", className)}
      {...rest}
    >
      {children}
    </button>
  );
}
