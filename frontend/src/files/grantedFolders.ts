// The folders the assistant may work in, over the native agent-shell commands.
import type { GrantedRootRecord } from "../bridge/commandTable";
import { invoke } from "../bridge/commands";

export type GrantedFolder = GrantedRootRecord;

export const listGrantedFolders = (): Promise<GrantedFolder[]> => invoke("shell_roots_list");

/** Asks the user for a folder in the native picker; null when the picker was cancelled. */
export const grantFolder = (): Promise<GrantedFolder | null> => invoke("shell_root_grant");

export const revokeFolder = (alias: string): Promise<void> => invoke("shell_root_revoke", { alias }).then(() => undefined);
