// One outside service on the Hub: its state at a glance, connect and disconnect
// from the card or its menu, and pinning.
import { useRef, useState, type KeyboardEvent } from "react";
import { t } from "../appearance/i18n";
import { classNames } from "../widgets/classNames";
import { useContextMenu, type ContextMenuItem } from "../widgets/ContextMenu";
import { GroupGlyph } from "../widgets/icons";
import { canAddAnother, connectionsOf, providerStyle, type Integration } from "./integrationRecords";
import "./integrations.css";

const tx = (key: string, options?: Record<string, unknown>) => t(`integrations:${key}`, options);

interface Props {
  integration: Integration;
  pinned: boolean;
  onTogglePin(): void;
  pending: boolean;
  onConnect(): Promise<unknown>;
  onDisconnect(connectionId: string): Promise<unknown>;
  onOpen(): void;
}

export function IntegrationCard({ integration, pinned, onTogglePin, pending, onConnect, onDisconnect, onOpen }: Props) {
  const [working, setWorking] = useState(false);
  const running = useRef(false);
  const connections = connectionsOf(integration);
  const style = providerStyle(integration.id);

  // One action at a time: a second one while the first runs does nothing.
  const run = (action: () => Promise<unknown>, label: string) => {
    if (running.current) return;
    running.current = true;
    setWorking(true);
    action()
      .catch((error) => console.warn(`[zintra] ${label} failed:`, error))
      .finally(() => {
        running.current = false;
        setWorking(false);
      });
  };
  const connect = () => run(onConnect, `connect ${integration.id}`);

  const items = (): ContextMenuItem[] => {
    const menu: ContextMenuItem[] = [];
    if (integration.available && connections.length === 0 && !pending)
      menu.push({ id: "connect", label: tx("card.connect"), onSelect: connect });
    if (integration.available && !pending && canAddAnother(integration))
      menu.push({ id: "add", label: tx("card.addAnother"), onSelect: connect });
    for (const connection of connections) {
      menu.push({
        id: `disconnect-${connection.id}`,
        label: tx("card.disconnect", { name: connection.accountLabel ?? integration.name }),
        onSelect: () => run(() => onDisconnect(connection.id), `disconnect ${integration.id}`),
      });
    }
    menu.push({ id: "pin", label: pinned ? tx("card.unpinFromHub") : tx("card.pinToHub"), onSelect: onTogglePin });
    return menu;
  };
  const { onContextMenu } = useContextMenu({ getContextMenuItems: items, contextMenuTitle: integration.name });

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    onOpen();
  };

  return (
    <div
      role="button"
      tabIndex={0}
      className={classNames(
        "hub-card",
        "integration-card",
        `hub-card--${style.accent}`,
        pinned && "is-pinned",
        !integration.available && "is-unavailable",
        connections.length > 0 && "is-connected",
      )}
      data-testid={`integration-${integration.id}`}
      onClick={onOpen}
      onKeyDown={onKeyDown}
      onContextMenu={onContextMenu}
    >
      <span className="hub-card__tile">
        <GroupGlyph icon={style.icon} size={18} />
      </span>
      <span className="hub-card__text">
        <span className="hub-card__name">
          {integration.name}
          {pinned && (
            <span className="hub-card__star" aria-label={tx("card.pinned")}>
              ★
            </span>
          )}
        </span>
        {integration.description && <span className="hub-card__glance">{integration.description}</span>}
        <span className="integration-card__status" data-testid="integration-status">
          <StatusLine integration={integration} working={working} pending={pending} count={connections.length} onConnect={connect} />
        </span>
      </span>
    </div>
  );
}

function StatusLine({
  integration,
  working,
  pending,
  count,
  onConnect,
}: {
  integration: Integration;
  working: boolean;
  pending: boolean;
  count: number;
  onConnect(): void;
}) {
  if (!integration.available) return <>{tx("card.comingSoon")}</>;
  if (working) return <>{tx("card.working")}</>;
  if (pending) return <>{tx("card.finishInBrowser")}</>;
  if (count > 0)
    return (
      <>
        <span className="integration-card__dot" aria-hidden="true" />
        {tx("card.connected")}
        {count > 1 && tx("card.accounts", { count })}
      </>
    );
  return (
    <button
      type="button"
      className="pill-button integration-card__connect"
      data-testid="integration-connect"
      onClick={(event) => {
        event.stopPropagation();
        onConnect();
      }}
    >
      {tx("card.plusConnect")}
    </button>
  );
}
