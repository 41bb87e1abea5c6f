import {
  forgetRememberedSignIn,
  registerAccount,
  rememberEmail,
  rememberMeCell,
  sessionAuthActiveCell,
  signIn,
  signInRequest,
} from "./account";
import type { AuthMode } from "./authErrors";

export interface SignInInput {
  mode: AuthMode;
  email: string;
  password: string;
  displayName?: string;
  /** Whether this sign-in should survive a restart (registration always does). */
  remember: boolean;
}

/**
 * Signs in or registers and keeps the remember-me bookkeeping in step.
 * Resolves with the e-mail that was used; rejects with the native error.
 */
export async function submitSignIn({ mode, email, password, displayName, remember }: SignInInput): Promise<string> {
  const request = signInRequest(email, password, mode === "register" ? displayName : undefined);
  if (mode === "register") {
    rememberMeCell.write(true);
    await registerAccount(request);
    rememberEmail(request.email);
    return request.email;
  }
  rememberMeCell.write(remember);
  sessionAuthActiveCell.write(true);
  try {
    await signIn(request);
  } catch (error) {
    sessionAuthActiveCell.remove();
    throw error;
  }
  if (remember) rememberEmail(request.email);
  else forgetRememberedSignIn();
  return request.email;
}
