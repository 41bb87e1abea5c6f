import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  canSubmitCredentials,
  readAccount,
  readRememberedEmail,
  rememberMeCell,
  sessionAuthActiveCell,
  signIn,
  signInRequest,
  signOut,
} from "../src/account/account";
import { authErrorMessage, waitText } from "../src/account/authErrors";
import { resolveSession } from "../src/shell/session";
import { accountName } from "../src/shell/Sidebar";
import { countTasksDueToday } from "../src/shell/tasksBadge";
import { canDeleteAccount, canSaveDisplayName, canUpdateEmail, canUpdatePassword } from "../src/settings/accountRules";
import { installFakeNative, type FakeNative } from "./support/fakeNative";

let native: FakeNative;
let signedIn: boolean;
beforeEach(() => {
  native = installFakeNative();
  localStorage.clear();
  sessionStorage.clear();
  signedIn = true;
  native.handlers.backend_status = () => ({ baseUrl: "https://api.test", signedIn, userId: signedIn ? "u1" : null });
  native.handlers.backend_auth_clear = () => {
    signedIn = false;
    return { baseUrl: "https://api.test", signedIn: false, userId: null };
  };
});

describe("sign-in errors", () => {
  it.each([
    ['429 {"retryAfter": 7}', "about 10 seconds"],
    ['429 {"retryAfter":61}', "about 2 minutes"],
    ["429 retryAfter=60", "about a minute"],
    ["429 retryAfter: 0.4", "about 5 seconds"],
    ["TOO_MANY_REQUESTS", "a little while"],
  ])("the wait for %j is %j", (error, wait) => {
    expect(waitText(error)).toBe(wait);
  });

  it.each([
    [
      "status 429 retryAfter 30",
      "login",
      "Too many attempts. Wait about 30 seconds before trying again — or reset your password if you're locked out.",
    ],
    ["status 429", "register", "Too many attempts from this device. Wait a little while before trying again."],
    ["status 409: conflict", "register", "That email is already registered. Switch to Log in and use your password."],
    ["Email Already Registered", "register", "That email is already registered. Switch to Log in and use your password."],
    ["status 401", "login", "Those credentials were not accepted. Check the email and password."],
    ["status 404", "register", "The backend is reachable, but it does not have the registration routes loaded yet."],
    ["Password must be at least 12", "register", "Use a password with at least 12 characters."],
    ["password must be at most 128", "register", "Use a password with at most 128 characters."],
    ["email is invalid", "register", "Use a valid email address."],
    [
      "error sending request for url (http://127.0.0.1:40123/v1/auth/login)",
      "login",
      "Could not log in. Zintra can't reach its server. Check your connection and try again.",
    ],
    ["connection refused", "register", "Could not create the account. Zintra can't reach its server. Check your connection and try again."],
    ["status 500: boom", "login", "Could not log in. status 500: boom"],
    ["<b>boom</b>", "register", "Could not create the account. <b>boom</b>"],
  ] as const)("%j while %s reads %j", (error, mode, expected) => {
    expect(authErrorMessage(error, mode)).toBe(expected);
  });
});

describe("credentials", () => {
  it.each([
    ["a@b.c", "x".repeat(11), false, false],
    ["a@b.c", "x".repeat(12), false, true],
    ["   ", "x".repeat(12), false, false],
    ["a@b.c", "x".repeat(12), true, false],
  ])("email %j with a password of %#", (email, password, busy, ok) => {
    expect(canSubmitCredentials(email, password, busy)).toBe(ok);
  });

  it("builds the request with trimmed e-mail and name and the password as typed", () => {
    expect(signInRequest("  a@b.c ", " secret pass ", "  ")).toEqual({
      email: "a@b.c",
      password: " secret pass ",
      deviceName: "Zintra desktop",
    });
    expect(signInRequest("a@b.c", "p", " Ada ").displayName).toBe("Ada");
  });

  it("never keeps more than the e-mail of a remembered sign-in", () => {
    localStorage.setItem("zintra.rememberedBackendCredentials", JSON.stringify({ email: "a@b.c", password: "hunter2hunter2" }));
    expect(readRememberedEmail()).toBe("a@b.c");
    expect(JSON.parse(localStorage.getItem("zintra.rememberedBackendCredentials")!)).toEqual({ email: "a@b.c" });
  });
});

describe("account wrappers", () => {
  it("announce sign-in and sign-out; signing out drops the window flag", async () => {
    const seen = vi.fn();
    window.addEventListener("zintra:backend-auth-changed", seen);
    native.handlers.backend_auth_login = () => ({ user: { email: "a@b.c" } });
    await signIn(signInRequest("a@b.c", "x".repeat(12)));
    sessionAuthActiveCell.write(true);
    await signOut();
    expect(sessionAuthActiveCell.exists()).toBe(false);
    expect(seen).toHaveBeenCalledTimes(2);
    window.removeEventListener("zintra:backend-auth-changed", seen);
  });

  it("a lost session announces itself and still fails the call", async () => {
    const seen = vi.fn();
    window.addEventListener("zintra:backend-auth-changed", seen);
    native.handlers.backend_me = () => {
      throw "session refresh failed: 401";
    };
    await expect(readAccount()).rejects.toContain("session refresh failed");
    expect(seen).toHaveBeenCalledTimes(1);
    window.removeEventListener("zintra:backend-auth-changed", seen);
  });
});

describe("session gate", () => {
  it("with Remember me off, a session this window did not start is cleared", async () => {
    rememberMeCell.write(false);
    expect(await resolveSession()).toMatchObject({ state: "signed-out", status: { signedIn: false } });
    expect(native.invocations("backend_auth_clear")).toHaveLength(1);
  });

  it("keeps a session this window started, or one the user asked to remember", async () => {
    rememberMeCell.write(false);
    sessionAuthActiveCell.write(true);
    expect((await resolveSession()).state).toBe("signed-in");
    sessionAuthActiveCell.remove();
    rememberMeCell.write(true);
    expect((await resolveSession()).state).toBe("signed-in");
    expect(native.invocations("backend_auth_clear")).toHaveLength(0);
  });

  it("a failing status shows the gate", async () => {
    native.handlers.backend_status = () => {
      throw "offline";
    };
    expect((await resolveSession()).state).toBe("signed-out");
  });
});

describe("sidebar details", () => {
  it("names the user by display name, e-mail, or a stand-in", () => {
    expect(accountName({ id: "1", email: "a@b.c", displayName: "  Ada ", avatarUrl: null })).toBe("Ada");
    expect(accountName({ id: "1", email: "a@b.c", displayName: " ", avatarUrl: null })).toBe("a@b.c");
    expect(accountName({ id: "1", email: "", displayName: null, avatarUrl: null })).toBe("Zintra reader");
  });

  it("counts open tasks scheduled today", () => {
    const tasks = [
      { status: "todo", scheduledStart: "2026-12-17T09:00" },
      { status: "done", scheduledStart: "2026-12-17" },
      { status: "in_progress", dueDate: "2026-12-17" },
      { status: "todo", scheduledStart: "2026-12-18" },
      null,
    ];
    expect(countTasksDueToday(tasks, "2026-12-17")).toBe(2);
    expect(countTasksDueToday("nope", "2026-12-17")).toBe(0);
  });
});

describe("account forms", () => {
  it.each([
    ["new@b.co", "pw", "old@b.co", true],
    ["NEW@B.CO", "pw", "new@b.co", false],
    ["new@b", "pw", "old@b.co", false],
    ["new @b.co", "pw", "old@b.co", false],
    ["new@b.co", "", "old@b.co", false],
  ])("update e-mail to %j (password %j, current %j): %s", (next, password, current, ok) => {
    expect(canUpdateEmail(next, password, current)).toBe(ok);
  });

  it("saves a display name only when the trimmed value changes", () => {
    expect(canSaveDisplayName(" Ada ", "Ada")).toBe(false);
    expect(canSaveDisplayName("", null)).toBe(false);
    expect(canSaveDisplayName("Ada L", "Ada")).toBe(true);
  });

  it("needs the current password, twelve characters and a matching confirmation", () => {
    expect(canUpdatePassword("old", "x".repeat(11), "x".repeat(11))).toBe(false);
    expect(canUpdatePassword("old", "x".repeat(12), "x".repeat(12))).toBe(true);
    expect(canUpdatePassword("", "x".repeat(12), "x".repeat(12))).toBe(false);
    expect(canUpdatePassword("old", "x".repeat(12), "y".repeat(12))).toBe(false);
  });

  it("deletes only when the typed address matches, ignoring case and blanks", () => {
    expect(canDeleteAccount("pw", "  ADA@example.test ", "ada@example.test")).toBe(true);
    expect(canDeleteAccount("pw", "ada@example.tes", "ada@example.test")).toBe(false);
    expect(canDeleteAccount("", "ada@example.test", "ada@example.test")).toBe(false);
  });
});
