// The signed-in user's companies and pending invitations, kept fresh while a view shows them.
import { useCallback, useEffect, useRef, useState } from "react";
import { orFallback } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { useFreshness } from "../storage/freshness";
import { COMPANY_NOTICES, createCompany, listCompanies, listInvites, respondToInvite } from "./commands";
import { readCompany, type Company, type Invite } from "./records";

const POLL_MS = 300_000;

/** True while the calling view is mounted, so late answers can be dropped. */
export function useMountedRef() {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}

/** Calls the handler on every notice that companies, members or check-ins changed. */
export function useCompanyNotices(handler: () => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => onWorkspaceChanged(COMPANY_NOTICES, () => latest.current()), []);
}

export interface CompaniesState {
  companies: Company[];
  invites: Invite[];
  loaded: boolean;
  /** The last load failed; the lists are the last good ones. */
  error: boolean;
}

export function useCompanies() {
  const [state, setState] = useState<CompaniesState>({ companies: [], invites: [], loaded: false, error: false });
  const { markFresh, isStale } = useFreshness(10_000);
  const mounted = useMountedRef();
  const latestLoad = useRef(0);

  const refresh = useCallback(async () => {
    const load = ++latestLoad.current;
    const invites = orFallback(listInvites(), "list company invites", []);
    try {
      const [companies, pending] = await Promise.all([listCompanies(), invites]);
      // A load that a newer one overtook says nothing new.
      if (!mounted.current || load !== latestLoad.current) return;
      markFresh();
      setState({ companies, invites: pending, loaded: true, error: false });
    } catch (failure) {
      console.warn("[zintra] list companies failed:", failure);
      if (mounted.current) setState((current) => ({ ...current, loaded: true, error: true }));
    }
  }, [markFresh, mounted]);

  useCompanyNotices(() => void refresh());
  useEffect(() => {
    void refresh();
    const poll = setInterval(() => void refresh(), POLL_MS);
    const onFocus = () => {
      if (isStale()) void refresh();
    };
    window.addEventListener("focus", onFocus);
    return () => {
      clearInterval(poll);
      window.removeEventListener("focus", onFocus);
    };
  }, [refresh, isStale]);

  const create = useCallback(
    async (name: string, timezone: string, settings: unknown): Promise<Company | null> => {
      const created = await createCompany(name, timezone, settings);
      await refresh();
      return created && typeof created === "object" ? readCompany(created) : null;
    },
    [refresh],
  );

  // An invitation is answered once, however often its buttons are pressed meanwhile.
  const answering = useRef(new Map<string, Promise<void>>());
  const respondInvite = useCallback(
    (memberId: string, action: "accept" | "decline"): Promise<void> => {
      const running = answering.current.get(memberId);
      if (running) return running;
      const answer = (async () => {
        try {
          await respondToInvite(memberId, action);
          await refresh();
        } finally {
          answering.current.delete(memberId);
        }
      })();
      answering.current.set(memberId, answer);
      return answer;
    },
    [refresh],
  );

  return { ...state, refresh, create, respondInvite };
}

/** The chosen company while it is listed, else the first; none without companies. */
export function useCompanySelection(companies: readonly Company[]) {
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const listed = companies.find((company) => company.id === selectedId);
  const selected = listed ?? companies[0] ?? null;
  useEffect(() => {
    if ((selected?.id ?? null) !== selectedId) setSelectedId(selected?.id ?? null);
  }, [selected, selectedId]);
  return { selected, select: setSelectedId };
}
