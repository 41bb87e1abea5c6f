// The account commands, each run through the lost-session check so that a
// dead session makes the shell look again.
import { invoke, isLostSession, type CommandName, type CommandResult } from "../bridge/commands";
import type { InvokeArgs } from "../bridge/commandTable";
import { createCell, parseFlag } from "../storage/cell";

export const AUTH_CHANGED = "zintra:backend-auth-changed";

export interface SessionStatus {
  baseUrl: string;
  signedIn: boolean;
  userId: string | null;
}

export interface AccountUser {
  id: string;
  email: string;
  displayName: string | null;
  avatarUrl: string | null;
}

export interface SignInRequest {
  email: string;
  password: string;
  displayName?: string;
  deviceName: string;
}

export const DEVICE_NAME = "Zintra desktop";

export const rememberMeCell = createCell<boolean>({ key: "zintra.rememberMe", defaultValue: true, parse: parseFlag });
export const sessionAuthActiveCell = createCell<boolean>({
  key: "zintra.sessionAuthActive",
  defaultValue: false,
  parse: parseFlag,
  session: true,
});

const rememberedCell = createCell<unknown>({
  key: "zintra.rememberedBackendCredentials",
  defaultValue: null,
  parse: (text) => JSON.parse(text) as unknown,
  serialize: (value) => JSON.stringify(value),
});

/** The remembered e-mail. Anything stored beside it (an older version kept more) is dropped at once. */
export function readRememberedEmail(): string {
  const stored = rememberedCell.read();
  if (typeof stored !== "object" || stored === null) return "";
  const email = typeof (stored as { email?: unknown }).email === "string" ? (stored as { email: string }).email : "";
  if (Object.keys(stored).some((key) => key !== "email")) {
    if (email) rememberedCell.write({ email });
    else rememberedCell.remove();
  }
  return email;
}

export const rememberEmail = (email: string) => rememberedCell.write({ email });
export const forgetRememberedSignIn = () => rememberedCell.remove();

// Set by the user's own sign-out or account deletion, so that the shell can tell
// those from a session the server ended.
let endedByUser = false;

/** Whether the last sign-out was the user's own; reading it resets it. */
export function takeSignOutByUser(): boolean {
  const value = endedByUser;
  endedByUser = false;
  return value;
}

export function announceAuthChanged(): void {
  window.dispatchEvent(new CustomEvent(AUTH_CHANGED));
}

export function onAuthChanged(handler: () => void): () => void {
  window.addEventListener(AUTH_CHANGED, handler);
  return () => window.removeEventListener(AUTH_CHANGED, handler);
}

async function accountCall<Name extends CommandName>(cmd: Name, ...args: InvokeArgs<Name>): Promise<CommandResult<Name>> {
  try {
    return await invoke(cmd, ...args);
  } catch (error) {
    if (isLostSession(error)) announceAuthChanged();
    throw error;
  }
}

function normalizeStatus(raw: unknown): SessionStatus {
  const value = (typeof raw === "object" && raw !== null ? raw : {}) as Record<string, unknown>;
  return {
    baseUrl: typeof value.baseUrl === "string" ? value.baseUrl : "",
    signedIn: value.signedIn === true,
    userId: typeof value.userId === "string" ? value.userId : null,
  };
}

function normalizeUser(raw: unknown): AccountUser | null {
  if (typeof raw !== "object" || raw === null) return null;
  const value = raw as Record<string, unknown>;
  const text = (key: string) => (typeof value[key] === "string" ? (value[key] as string) : null);
  return { id: text("id") ?? "", email: text("email") ?? "", displayName: text("displayName"), avatarUrl: text("avatarUrl") };
}

export const readSessionStatus = async () => normalizeStatus(await accountCall("backend_status"));

export async function registerAccount(request: SignInRequest): Promise<unknown> {
  const result = await accountCall("backend_auth_register", { request });
  announceAuthChanged();
  return result;
}

export async function signIn(request: SignInRequest): Promise<unknown> {
  const result = await accountCall("backend_auth_login", { request });
  announceAuthChanged();
  return result;
}

export async function readAccount(): Promise<{ user: AccountUser | null; device: unknown }> {
  const result = (await accountCall("backend_me")) ?? {};
  return { user: normalizeUser(result.user), device: result.device ?? null };
}

export async function signOut(): Promise<SessionStatus> {
  const status = normalizeStatus(await accountCall("backend_auth_clear"));
  endedByUser = true;
  sessionAuthActiveCell.remove();
  announceAuthChanged();
  return status;
}

export const changePassword = (currentPassword: string, newPassword: string) =>
  accountCall("backend_auth_change_password", { request: { currentPassword, newPassword } });

export const changeEmail = async (password: string, newEmail: string) =>
  normalizeUser(await accountCall("backend_auth_change_email", { request: { password, newEmail } }));

export const changeDisplayName = async (displayName: string) =>
  normalizeUser(await accountCall("backend_auth_change_profile", { request: { displayName } }));

export const exportAccount = () => accountCall("backend_auth_export_account");

export async function deleteAccount(password: string): Promise<unknown> {
  const result = await accountCall("backend_auth_delete_account", { request: { password } });
  endedByUser = true;
  announceAuthChanged();
  return result;
}

/** Builds the request the way the backend expects it: trimmed e-mail and name, password as typed. */
export function signInRequest(email: string, password: string, displayName?: string): SignInRequest {
  const request: SignInRequest = { email: email.trim(), password, deviceName: DEVICE_NAME };
  const name = displayName?.trim();
  if (name) request.displayName = name;
  return request;
}

export const MIN_PASSWORD_LENGTH = 12;

export function canSubmitCredentials(email: string, password: string, busy: boolean): boolean {
  return email.trim() !== "" && password.length >= MIN_PASSWORD_LENGTH && !busy;
}
