// The integrations of the signed-in account, held by the view that shows them.
// A browser sign-in finishes outside the program, so a provider stays pending
// until a later list shows it with more connections than it had.
import { useCallback, useEffect, useRef, useState } from "react";
import { AUTH_CHANGED } from "../account/account";
import { errorText, invoke } from "../bridge/commands";
import { onWorkspaceChanged } from "../bridge/workspaceChanged";
import { connectionsOf, readIntegrations, type ConnectOutcome, type Integration } from "./integrationRecords";

export type IntegrationsStatus = "loading" | "ready" | "unavailable" | "error";

export const listIntegrations = async (): Promise<Integration[]> => readIntegrations(await invoke("integrations_list"));
export const connectIntegration = (provider: string): Promise<ConnectOutcome> => invoke("integrations_connect", { provider });
export const disconnectIntegration = (connectionId: string) => invoke("integrations_disconnect", { connectionId });
/** The one command the credential values cross the bridge in. */
export const submitIntegrationCredentials = (provider: string, fields: Record<string, string>) =>
  invoke("integrations_submit_credentials", { provider, fields });

const isMissingFeature = (error: unknown) => {
  const text = errorText(error).toLowerCase();
  return text.includes("status 404") || text.includes("not found");
};

const connectionCount = (list: readonly Integration[], provider: string): number => {
  const integration = list.find((item) => item.id === provider);
  return integration ? connectionsOf(integration).length : 0;
};

export interface IntegrationsView {
  integrations: Integration[];
  status: IntegrationsStatus;
  pending: ReadonlySet<string>;
  connect(provider: string): Promise<void>;
  disconnect(connectionId: string): Promise<void>;
  submitCredentials(provider: string, fields: Record<string, string>): Promise<void>;
  refresh(): Promise<void>;
}

export function useIntegrations(): IntegrationsView {
  const [integrations, setIntegrations] = useState<Integration[]>([]);
  const [status, setStatus] = useState<IntegrationsStatus>("loading");
  const [pending, setPending] = useState<ReadonlySet<string>>(() => new Set());
  const lastList = useRef<Integration[]>([]);
  const countsAtConnect = useRef(new Map<string, number>());
  const mounted = useRef(true);

  const refresh = useCallback(async () => {
    try {
      const listed = await listIntegrations();
      if (!mounted.current) return;
      lastList.current = listed;
      setIntegrations(listed);
      setStatus("ready");
      setPending((current) => {
        const settled = [...current].filter((provider) => connectionCount(listed, provider) > (countsAtConnect.current.get(provider) ?? 0));
        if (settled.length === 0) return current;
        for (const provider of settled) countsAtConnect.current.delete(provider);
        return new Set([...current].filter((provider) => !settled.includes(provider)));
      });
    } catch (error) {
      if (mounted.current) setStatus(isMissingFeature(error) ? "unavailable" : "error");
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void refresh();
    const onAuthChanged = () => void refresh();
    window.addEventListener(AUTH_CHANGED, onAuthChanged);
    const stopNotices = onWorkspaceChanged("integrations", () => void refresh());
    return () => {
      mounted.current = false;
      window.removeEventListener(AUTH_CHANGED, onAuthChanged);
      stopNotices();
    };
  }, [refresh]);

  const connect = useCallback(
    async (provider: string) => {
      countsAtConnect.current.set(provider, connectionCount(lastList.current, provider));
      const outcome = await connectIntegration(provider);
      if (outcome.status !== "connected") {
        if (mounted.current) setPending((current) => new Set(current).add(provider));
        return;
      }
      countsAtConnect.current.delete(provider);
      await refresh();
    },
    [refresh],
  );

  const disconnect = useCallback(
    async (connectionId: string) => {
      await disconnectIntegration(connectionId);
      await refresh();
    },
    [refresh],
  );

  const submitCredentials = useCallback(
    async (provider: string, fields: Record<string, string>) => {
      await submitIntegrationCredentials(provider, fields);
      await refresh();
    },
    [refresh],
  );

  return { integrations, status, pending, connect, disconnect, submitCredentials, refresh };
}
