// When the account forms may be sent.
import { MIN_PASSWORD_LENGTH } from "../account/account";

const EMAIL_SHAPE = /^\S+@\S+\.\S+$/;

export function canUpdateEmail(newEmail: string, password: string, currentEmail: string): boolean {
  const candidate = newEmail.trim();
  return EMAIL_SHAPE.test(candidate) && password !== "" && candidate.toLowerCase() !== currentEmail.trim().toLowerCase();
}

export function canSaveDisplayName(value: string, current: string | null): boolean {
  return value.trim() !== (current ?? "").trim();
}

export function canUpdatePassword(current: string, next: string, confirm: string): boolean {
  return current !== "" && next.length >= MIN_PASSWORD_LENGTH && confirm === next;
}

export function canDeleteAccount(password: string, typed: string, accountEmail: string): boolean {
  return password !== "" && typed.trim().toLowerCase() === accountEmail.trim().toLowerCase() && accountEmail.trim() !== "";
}
