// App-wide overlay state of the main window, shared through module-level stores.
import { createModuleStore } from "../storage/moduleStore";

export interface SettingsOverlayState {
  open: boolean;
  section: string;
  categoryIntent?: string;
}

export const settingsOverlay = createModuleStore<SettingsOverlayState>({ open: false, section: "ui" });
export const searchOverlay = createModuleStore<boolean>(false);
export const onboardingOverlay = createModuleStore<boolean>(false);
/** Ids of tabs whose page finished something in the background. */
export const tabAttention = createModuleStore<ReadonlySet<string>>(new Set());

export function openSettings(section?: string, categoryIntent?: string): void {
  settingsOverlay.set((current) => ({ open: true, section: section ?? current.section, categoryIntent }));
}

export function closeSettings(): void {
  settingsOverlay.set((current) => ({ ...current, open: false, categoryIntent: undefined }));
}

export const openSearch = () => searchOverlay.set(true);
export const closeSearch = () => searchOverlay.set(false);

export function setTabAttention(tabId: string, on: boolean): void {
  tabAttention.set((current) => {
    if (current.has(tabId) === on) return current;
    const next = new Set(current);
    if (on) next.add(tabId);
    else next.delete(tabId);
    return next;
  });
}
