// The update state of this window: checking the native updater, the offer it
// answered, and the download and install of that offer.
import { invoke } from "../bridge/commands";
import type { UpdateOffer } from "../bridge/commandTable";
import { errorText } from "../bridge/errors";
import { friendlyErrorText } from "../appearance/errorTexts";
import type { UpdateDownloadEvent } from "../bridge/eventTable";
import { subscribeCrossWindow } from "../bridge/subscription";
import { createModuleStore } from "../storage/moduleStore";

export type UpdateState =
  | { phase: "idle" }
  | { phase: "checking" }
  | { phase: "available"; version: string; notes?: string }
  | { phase: "downloading"; version: string; downloaded: number; total: number | null }
  | { phase: "installing"; version: string }
  | { phase: "error"; message: string; version?: string };

export const updateState = createModuleStore<UpdateState>({ phase: "idle" });
let offer: UpdateOffer | null = null;

export const BACKGROUND_FIRST_CHECK_MS = 5_000;
export const BACKGROUND_INTERVAL_MS = 4 * 60 * 60 * 1000;

const busy = (state: UpdateState) => state.phase === "downloading" || state.phase === "installing";

export async function checkForUpdate({ silent }: { silent: boolean }): Promise<UpdateState> {
  if (busy(updateState.get())) return updateState.get();
  updateState.set({ phase: "checking" });
  try {
    const found = await invoke("plugin:updater|check");
    if (found && typeof found.version === "string") {
      offer = found;
      updateState.set({ phase: "available", version: found.version, notes: found.notes || undefined });
    } else {
      offer = null;
      updateState.set({ phase: "idle" });
    }
  } catch (error) {
    const message = errorText(error);
    if (silent) {
      console.warn(`[app-updates] check failed: ${message}`);
      updateState.set({ phase: "idle" });
    } else {
      updateState.set({ phase: "error", message: friendlyErrorText(error) });
    }
  }
  return updateState.get();
}

/**
 * Downloads and verifies the offered package, installs it and restarts. The
 * native side answers with its refusal where this platform cannot install.
 */
export async function installUpdate(): Promise<void> {
  if (!offer || busy(updateState.get())) return;
  const version = offer.version;
  updateState.set({ phase: "downloading", version, downloaded: 0, total: null });
  const downloadId = `update-${Date.now()}-${Math.random().toString(36).slice(2)}`;
  const stopListening = subscribeCrossWindow("zintra://update-download", (event) => {
    if (event.id === downloadId) followDownload(version, event);
  });
  try {
    await invoke("plugin:updater|download_and_install", { onEvent: downloadId });
    updateState.set({ phase: "installing", version });
    await invoke("plugin:process|restart");
  } catch (error) {
    updateState.set({ phase: "error", message: friendlyErrorText(error), version });
  } finally {
    stopListening();
  }
}

/** Moves the download's bar: its size once known, each piece received, installing once it is all in. */
export function followDownload(version: string, event: UpdateDownloadEvent): void {
  const state = updateState.get();
  if (state.phase !== "downloading" || state.version !== version) return;
  if (event.stage === "started") {
    const total = typeof event.contentLength === "number" && event.contentLength > 0 ? event.contentLength : null;
    updateState.set({ ...state, total });
  } else if (event.stage === "progress") {
    updateState.set({ ...state, downloaded: state.downloaded + (event.chunkLength ?? 0) });
  } else {
    updateState.set({ phase: "installing", version });
  }
}

/** A silent check shortly after start, then every four hours; returns the stop function. */
export function startBackgroundUpdateChecks(): () => void {
  const run = () => void checkForUpdate({ silent: true }).catch((error) => console.warn("[zintra] background update check failed:", error));
  const first = setTimeout(run, BACKGROUND_FIRST_CHECK_MS);
  const every = setInterval(run, BACKGROUND_INTERVAL_MS);
  return () => {
    clearTimeout(first);
    clearInterval(every);
  };
}

/** The bar's fill in percent; a download of unknown size shows a full bar. */
export function downloadPercent(downloaded: number, total: number | null): number {
  if (!total || total <= 0) return 100;
  return Math.min(100, Math.round((downloaded / total) * 100));
}

/** For tests: forget the offer and return to idle. */
export function resetUpdates(): void {
  offer = null;
  updateState.set({ phase: "idle" });
}
