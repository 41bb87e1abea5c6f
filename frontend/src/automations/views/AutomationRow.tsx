// One automation in the list: what starts it, how it last went, and its menu.
import { useState, type MouseEvent } from "react";
import { t } from "../../appearance/i18n";
import { IconButton } from "../../widgets/IconButton";
import { MoreIcon } from "../../widgets/icons";
import { useContextMenuController, type ContextMenuItem } from "../../widgets/ContextMenu";
import { classNames } from "../../widgets/classNames";
import { formatInstant, triggerText, type Automation } from "../automationRecords";

const tx = (key: string, options?: Record<string, unknown>) => t(`automations:${key}`, options);

export const automationTitle = (automation: Automation) => automation.title || tx("untitled");

export interface RowState {
  running: boolean;
  error: string | null;
}

type Badge = "completed" | "failed" | "active" | "paused";

function badgeOf(automation: Automation): Badge {
  if (automation.status === "completed" || automation.status === "failed") return automation.status;
  return automation.enabled && automation.status === "active" ? "active" : "paused";
}

interface Props {
  automation: Automation;
  state: RowState;
  onOpen(): void;
  onRunNow(): void;
  onSetEnabled(enabled: boolean): void;
  onEdit(): void;
  onDelete(): void;
}

export function AutomationRow({ automation, state, onOpen, onRunNow, onSetEnabled, onEdit, onDelete }: Props) {
  const menu = useContextMenuController();
  const [confirming, setConfirming] = useState(false);
  const badge = badgeOf(automation);
  const trigger = triggerText(automation.trigger);

  const items = (): ContextMenuItem[] => [
    { id: "open", label: tx("row.openRunLog"), onSelect: onOpen },
    { id: "run", label: state.running ? tx("row.running") : tx("row.runNow"), disabled: state.running, onSelect: onRunNow },
    ...(automation.status === "completed"
      ? []
      : [
          badge === "active"
            ? { id: "pause", label: tx("row.pause"), onSelect: () => onSetEnabled(false) }
            : { id: "resume", label: tx("row.resume"), onSelect: () => onSetEnabled(true) },
        ]),
    { id: "edit", label: tx("row.edit"), onSelect: onEdit },
    { id: "separator", type: "separator" },
    { id: "delete", label: tx("row.delete"), danger: true, onSelect: () => setConfirming(true) },
  ];
  const openMenu = (event: Pick<MouseEvent, "clientX" | "clientY" | "preventDefault" | "stopPropagation">) =>
    menu.openAt(event, { getContextMenuItems: items, contextMenuTitle: automationTitle(automation), contextMenuSubtitle: trigger });
  const openMenuFrom = (anchor: HTMLElement) => {
    const box = anchor.getBoundingClientRect();
    openMenu({ clientX: box.left, clientY: box.bottom + 4, preventDefault: () => {}, stopPropagation: () => {} });
  };

  return (
    <li className="automation-row" data-testid="automation-row" data-automation-id={automation.id} onContextMenu={openMenu}>
      <button type="button" className="automation-row__main" aria-label={tx("row.openRunLog")} onClick={onOpen}>
        <span className="automation-row__head">
          <span className="automation-row__title">{automationTitle(automation)}</span>
          <span className={classNames("automation-badge", `automation-badge--${badge}`)} data-testid="automation-badge">
            {tx(`badge.${badge}`)}
          </span>
        </span>
        <span className="automation-row__trigger">{trigger}</span>
        {automation.instruction && <span className="automation-row__instruction">{automation.instruction}</span>}
        {state.running ? (
          <span className="automation-row__last">{tx("row.running")}</span>
        ) : (
          automation.lastRun && (
            <span className="automation-row__last">
              {tx("row.lastRun", { when: formatInstant(automation.lastRun.at), outcome: automation.lastRun.outcome })}
            </span>
          )
        )}
        {state.error && (
          <span className="automation-row__error" role="alert" data-testid="automation-error">
            {state.error}
          </span>
        )}
      </button>
      <span className="automation-row__actions">
        {confirming ? (
          <>
            <button
              type="button"
              className="button button--danger"
              data-testid="automation-delete-confirm"
              onClick={() => {
                setConfirming(false);
                onDelete();
              }}
            >
              {tx("row.confirmDelete")}
            </button>
            <button type="button" className="button button--ghost" onClick={() => setConfirming(false)}>
              {tx("row.cancel")}
            </button>
          </>
        ) : (
          <IconButton title={tx("row.options")} data-testid="automation-options" onClick={(event) => openMenuFrom(event.currentTarget)}>
            <MoreIcon />
          </IconButton>
        )}
      </span>
    </li>
  );
}
