import type { HTMLAttributes, ReactNode } from "react";
import { classNames } from "./classNames";

interface Props extends HTMLAttributes<HTMLDivElement> {
  hover?: boolean;
  padded?: boolean;
  variant?: "paper" | "deep";
  children: ReactNode;
}

export function Card({ hover, padded = true, variant = "paper", className, children, ...rest }: Props) {
  return (
    <div className={classNames("card", `card--${variant}`, hover && "card--hover", padded && "card--padded", className)} {...rest}>
      {children}
    </div>
  );
}
