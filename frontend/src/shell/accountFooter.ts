// What the sidebar footer knows of the account: read when the window starts and
// again only when the session really changes, so that a failing account read
// (which announces a lost session) cannot start another read of its own.
import { useEffect, useState, useSyncExternalStore } from "react";
import { onAuthChanged, readAccount, readSessionStatus, type AccountUser, type SessionStatus } from "../account/account";
import { isOffline } from "../bridge/errors";
import { syncStatus, type SyncStatus } from "../bridge/syncStatus";
import { knownAccountCell, knownUser } from "../account/knownAccount";

export type FooterStatus = "checking" | "signed-in" | "signed-out" | "offline";

export interface AccountFooter {
  status: FooterStatus;
  /** The last name the account had, kept while the server cannot be reached. */
  user: AccountUser | null;
  /** Changes stored on this device are still to reach the server. */
  waiting?: boolean;
}

const sessionKey = (status: SessionStatus) => (status.signedIn ? `in:${status.userId ?? ""}` : "out");

/**
 * Reads the footer's account now and after every sign-in change; calls `show`
 * with each new state. The account itself is read again only when the session
 * changed, or when the last read could not reach the server.
 */
export function watchAccountFooter(show: (footer: AccountFooter) => void): () => void {
  let active = true;
  let lastKey: string | null = null;
  let needsAccount = true;
  let running = false;
  let again = false;

  const read = async () => {
    const status = await readSessionStatus().catch(() => null);
    if (!active) return;
    if (!status || !status.signedIn) {
      lastKey = status ? sessionKey(status) : null;
      show({ status: "signed-out", user: null });
      return;
    }
    const key = sessionKey(status);
    if (key === lastKey && !needsAccount) return;
    lastKey = key;
    try {
      const { user } = await readAccount();
      if (!active) return;
      needsAccount = false;
      if (user && status.userId) knownAccountCell.write({ userId: status.userId, user });
      show({ status: "signed-in", user: user ?? knownUser(status.userId) });
    } catch (error) {
      if (!active) return;
      // Offline reads are tried again at the next change; any other failure waits for a new session.
      needsAccount = isOffline(error);
      show({ status: needsAccount ? "offline" : "signed-in", user: knownUser(status.userId) });
    }
  };

  // One read at a time; changes that arrive meanwhile cost one more read, not one each.
  const schedule = async () => {
    if (running) {
      again = true;
      return;
    }
    running = true;
    try {
      do {
        again = false;
        await read();
      } while (again && active);
    } finally {
      running = false;
    }
  };

  void schedule();
  const stopAuth = onAuthChanged(() => void schedule());
  const onOnline = () => {
    if (needsAccount) void schedule();
  };
  window.addEventListener("online", onOnline);
  return () => {
    active = false;
    stopAuth();
    window.removeEventListener("online", onOnline);
  };
}

/**
 * The footer as the latest calls to the server correct it: a signed-in session
 * whose server stopped answering reads offline, and an offline start whose server
 * came back reads signed in again.
 */
export function withSyncStatus(footer: AccountFooter, sync: SyncStatus): AccountFooter {
  const signedIn = footer.status === "signed-in" || footer.status === "offline";
  if (!signedIn) return footer;
  const status = sync.reachable === false ? "offline" : sync.reachable === true ? "signed-in" : footer.status;
  return { ...footer, status, waiting: sync.waiting.size > 0 };
}

export function useAccountFooter(): AccountFooter {
  const [footer, setFooter] = useState<AccountFooter>({ status: "checking", user: null });
  useEffect(() => watchAccountFooter(setFooter), []);
  const sync = useSyncExternalStore(syncStatus.subscribe, syncStatus.get);
  return withSyncStatus(footer, sync);
}
