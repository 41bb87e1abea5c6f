import type { ReactNode } from "react";
import { classNames } from "./classNames";
import { usePaneSize } from "../frame/paneSize";

interface Props {
  title: ReactNode;
  actions?: ReactNode;
  padding?: string;
}

/** Page header; in narrow panes the actions wrap under the title. */
export function Header({ title, actions, padding }: Props) {
  const size = usePaneSize();
  return (
    <header
      className={classNames("page-header", `page-header--${size.sizeClass}`)}
      style={padding ? { paddingInline: padding } : undefined}
    >
      <h1 className="page-header__title">{title}</h1>
      {actions && <div className="page-header__actions">{actions}</div>}
    </header>
  );
}
