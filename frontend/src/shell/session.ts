// The session gate: who may see the workspace.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  onAuthChanged,
  readSessionStatus,
  rememberMeCell,
  sessionAuthActiveCell,
  signOut,
  takeSignOutByUser,
  type SessionStatus,
} from "../account/account";

export type SessionState = "checking" | "signed-in" | "signed-out";

/** With "Remember me" off, a session this window did not start itself is ended. */
export const sessionStays = (status: SessionStatus) => status.signedIn && (rememberMeCell.read() || sessionAuthActiveCell.read());

export async function resolveSession(): Promise<{ state: SessionState; status: SessionStatus | null }> {
  try {
    const status = await readSessionStatus();
    if (status.signedIn && !sessionStays(status)) {
      const cleared = await signOut().catch(() => ({ ...status, signedIn: false }));
      return { state: "signed-out", status: cleared };
    }
    return { state: status.signedIn ? "signed-in" : "signed-out", status };
  } catch {
    return { state: "signed-out", status: null };
  }
}

export function useSessionGate() {
  const [state, setState] = useState<SessionState>("checking");
  const [status, setStatus] = useState<SessionStatus | null>(null);
  /** True when the server ended a session that was open in this window. */
  const [expired, setExpired] = useState(false);
  const run = useRef(0);
  const shown = useRef<SessionState>("checking");
  const check = useCallback(async () => {
    const ticket = ++run.current;
    const result = await resolveSession();
    if (ticket !== run.current) return;
    if (result.state === "signed-out") {
      const byUser = takeSignOutByUser();
      if (shown.current === "signed-in") setExpired(!byUser);
    } else {
      setExpired(false);
    }
    shown.current = result.state;
    setStatus(result.status);
    setState(result.state);
  }, []);
  useEffect(() => {
    void check();
    return onAuthChanged(() => void check());
  }, [check]);
  return { state, status, expired, recheck: check };
}
