import type { ReactNode } from "react";

interface Props {
  icon?: ReactNode;
  title: string;
  body?: ReactNode;
  action?: { label: string; onClick: () => void };
}

export function EmptyState({ icon, title, body, action }: Props) {
  return (
    <div className="empty-state">
      {icon && <div className="empty-state__icon">{icon}</div>}
      <div className="empty-state__title">{title}</div>
      {body && <div className="empty-state__body">{body}</div>}
      {action && (
        <button type="button" className="button button--primary" onClick={action.onClick}>
          {action.label}
        </button>
      )}
    </div>
  );
}
