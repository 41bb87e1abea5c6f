// What the title bar says of sync on every page, sidebar shown or not: that
// the server cannot be reached, and that changes made here still wait to reach
// it. Read from the replies of the calls as they come.
import { useSyncExternalStore } from "react";
import { t } from "../appearance/i18n";
import { syncStatus } from "../bridge/syncStatus";

export function SyncState() {
  const sync = useSyncExternalStore(syncStatus.subscribe, syncStatus.get);
  const offline = sync.reachable === false;
  const waiting = sync.waiting.size > 0;
  if (!offline && !waiting) return null;
  const parts = [offline ? t("common:sidebar.offline") : null, waiting ? t("common:sidebar.waitingToSync") : null];
  return (
    <span className="title-bar__sync" role="status" data-testid="sync-state">
      {parts.filter(Boolean).join(" · ")}
    </span>
  );
}
