import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import HubPage from "../src/hub/HubPage";
import { hubPins, toggleHubPin } from "../src/frame/pins";
import { autoFillServer, credentialsToSend } from "../src/integrations/IntegrationCredentialsSheet";
import {
  connectionsOf,
  friendlyIntegrationError,
  isGmailAddress,
  mailServerFor,
  normaliseCredential,
  readIntegration,
  type CredentialField,
} from "../src/integrations/integrationRecords";
import { ContextMenuProvider } from "../src/widgets/ContextMenu";
import { installFakeNative, type FakeNative } from "./support/fakeNative";
import { useTestRoot } from "./support/render";

const integration = (extra: object = {}) => readIntegration({ id: "github", name: "GitHub", available: true, ...extra })!;
const secret: CredentialField = { key: "password", label: "App password", placeholder: "", secret: true, required: true };
const plain: CredentialField = { ...secret, key: "username", secret: false };

describe("integration rules", () => {
  it("counts a connected integration without connections as one account under its own id", () => {
    expect(connectionsOf(integration({ connected: true, accountLabel: "ada" }))).toEqual([{ id: "github", accountLabel: "ada" }]);
    expect(connectionsOf(integration({ connected: true, connections: [{ id: "c1" }, { id: "" }, "x"] }))).toEqual([{ id: "c1" }]);
    expect(connectionsOf(integration({ connected: false }))).toEqual([]);
  });

  it.each([
    [secret, " abcd EFGH 1234 wxyz ", "abcdEFGH1234wxyz"],
    [secret, "abcd\tefgh\tijkl\tmnop", "abcdefghijklmnop"],
    [secret, "abcd  efgh ijkl mnop", "abcd  efgh ijkl mnop"],
    [secret, "abc defg hijk lmno", "abc defg hijk lmno"],
    [secret, "abcd-efgh-ijkl-mnop", "abcd-efgh-ijkl-mnop"],
    [plain, " abcd efgh ijkl mnop ", "abcd efgh ijkl mnop"],
  ])("a %s value %j is sent as %j", (field, value, sent) => {
    expect(normaliseCredential(value, field)).toBe(sent);
  });

  it.each([
    ['Backend request failed with status 400 Bad Request: {"error":{"message":"Wrong password"}}', "Wrong password"],
    ['conflict: {"error":{"message":"  "}}', '{"error":{"message":"  "}}'],
    ["Forbidden:   not yours ", "not yours"],
    ["Bad request: {not json", "{not json"],
    ['x {"error":{"message":"Unauthorized: expired"}}', "expired"],
  ])("the error %j reads %j", (raw, shown) => {
    expect(friendlyIntegrationError(new Error(raw))).toBe(shown);
  });

  it("fills the server from the address, never over a host the user typed", () => {
    expect(mailServerFor(" ada@FastMail.com ")).toEqual({ host: "imap.fastmail.com", port: "993" });
    expect(mailServerFor("ada@example.org")).toBeNull();
    expect(isGmailAddress("ada@googlemail.com")).toBe(true);
    expect(isGmailAddress("ada@gmail.co")).toBe(false);

    const first = autoFillServer({ username: "ada@fastmail.com" }, {}, "ada@fastmail.com");
    expect(first.values).toMatchObject({ imap_host: "imap.fastmail.com", imap_port: "993" });
    // The user types a host and empties the port; another address keeps the host and fills the port.
    const edited = { ...first.values, imap_host: "mail.mine.example", imap_port: "" };
    const second = autoFillServer(edited, first.filled, "ada@icloud.com");
    expect(second.values).toMatchObject({ imap_host: "mail.mine.example", imap_port: "993" });
    // A host still as filled follows the address.
    expect(autoFillServer(first.values, first.filled, "ada@yahoo.com").values.imap_host).toBe("imap.mail.yahoo.com");
  });

  it("sends every field in order, normalised, without the empty ones", () => {
    const port: CredentialField = { ...plain, key: "imap_port", required: false };
    expect(credentialsToSend([plain, secret, port], { username: " ada@x ", password: "abcd efgh ijkl mnop", imap_port: "  " })).toEqual({
      username: "ada@x",
      password: "abcdefghijklmnop",
    });
  });
});

const MAILBOX = {
  id: "email",
  name: "Email (IMAP)",
  description: "Any mailbox",
  tags: [],
  authKind: "credentials",
  available: true,
  allowsMultiple: true,
  connected: false,
  credentialFields: [
    { key: "username", label: "Email", placeholder: "", secret: false, required: true },
    { key: "password", label: "App password", placeholder: "", secret: true, required: true },
    { key: "imap_host", label: "Server", placeholder: "", secret: false, required: false },
    { key: "imap_port", label: "Port", placeholder: "", secret: false, required: false },
  ],
};
const GITHUB = { id: "github", name: "GitHub", description: "Code", tags: [], authKind: "oauth", available: true, connected: false };

describe("integrations on the Hub", () => {
  const root = useTestRoot();
  let native: FakeNative;
  let listed: object[];
  const text = () => document.body.textContent ?? "";
  const card = (id: string) => document.querySelector<HTMLElement>(`[data-testid="integration-${id}"]`)!;
  const statusOf = (id: string) => card(id).querySelector('[data-testid="integration-status"]')!.textContent;
  const type = (selector: string, value: string) => {
    const input = document.querySelector<HTMLInputElement>(selector)!;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const show = () =>
    root.render(
      <ContextMenuProvider>
        <HubPage kind="hub" tabId="t" context={{}} updateContext={() => {}} setTitle={() => {}} consumeSeed={() => {}} />
      </ContextMenuProvider>,
    );

  beforeEach(() => {
    native = installFakeNative();
    listed = [GITHUB, MAILBOX];
    native.handlers.integrations_list = () => listed;
    native.handlers.habits_list = () => [];
    for (const id of [...hubPins.get()]) toggleHubPin(id);
  });
  afterEach(() => vi.restoreAllMocks());

  it("keeps a browser sign-in pending until a list shows one more connection", async () => {
    native.handlers.integrations_connect = () => ({ status: "pending", authorizeUrl: "https://auth.example.com/github" });
    await show();
    await root.act(() => card("github").querySelector<HTMLButtonElement>('[data-testid="integration-connect"]')!.click());
    expect(native.invocations("integrations_connect")).toEqual([{ provider: "github" }]);
    expect(statusOf("github")).toBe("Finish in browser");

    // A notice with nothing new keeps it pending; the one with the new account settles it.
    await root.act(() => native.event("zintra://workspace-changed", { collection: "integrations" }));
    expect(statusOf("github")).toBe("Finish in browser");
    listed = [{ ...GITHUB, connected: true, connections: [{ id: "c1", accountLabel: "ada" }] }, MAILBOX];
    await root.act(() => native.event("zintra://workspace-changed", { collection: "integrations" }));
    expect(statusOf("github")).toBe("Connected");
  });

  it("finds integrations by name only, and says when the server has none", async () => {
    await show();
    expect(text()).toContain("AI integrations");
    await root.act(() => type(".search-input input", "code"));
    expect(document.querySelector('[data-testid="integration-github"]')).toBeNull();
    expect(text()).toContain("No integrations match your search.");
    await root.act(() => type(".search-input input", "git"));
    expect(card("github")).not.toBeNull();

    native.handlers.integrations_list = () => Promise.reject("Backend request failed with status 404 Not Found");
    root.remount();
    await show();
    expect(text()).toContain("Integrations aren’t available on your server yet.");
  });

  it("sends an app password only with the submit, drops it when the sheet closes, and never logs it", async () => {
    const logged = (["log", "info", "warn", "error", "debug"] as const).map((level) => vi.spyOn(console, level));
    native.handlers.integrations_submit_credentials = ({ fields }) =>
      (fields as Record<string, string>).password === "rightpassword123"
        ? null
        : Promise.reject('Backend request failed with status 400 Bad Request: {"error":{"message":"Wrong app password"}}');
    await show();
    await root.act(() => card("email").click());
    await root.act(() => type('[data-testid="credential-username"]', "ada@gmail.com"));
    await root.act(() => type('[data-testid="credential-password"]', "wron gpas swor d123"));
    expect(text()).toContain("Gmail needs an app password");
    expect(text()).toContain("Server settings detected automatically");
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="credentials-submit"]')!.click());
    expect(document.querySelector('[data-testid="credentials-error"]')!.textContent).toBe("Wrong app password");

    await root.act(() => type('[data-testid="credential-password"]', "righ tpas swor d123"));
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="credentials-submit"]')!.click());
    expect(native.invocations("integrations_submit_credentials").at(-1)).toEqual({
      provider: "email",
      fields: { username: "ada@gmail.com", password: "rightpassword123", imap_host: "imap.gmail.com", imap_port: "993" },
    });
    expect(document.querySelector('[data-testid="credentials-sheet"]')).toBeNull();

    // Opened again, the form starts empty.
    await root.act(() => card("email").click());
    expect(document.querySelector<HTMLInputElement>('[data-testid="credential-password"]')!.value).toBe("");
    const carried = native.posted.filter((message) => /gpas|tpas|d123/.test(JSON.stringify(message)));
    expect(carried.every((message) => message.cmd === "integrations_submit_credentials")).toBe(true);
    for (const spy of logged) expect(JSON.stringify(spy.mock.calls)).not.toMatch(/gpas|tpas|d123/);
  });

  it("disconnects an account counted from the integration itself by the integration's id", async () => {
    listed = [{ ...GITHUB, connected: true, accountLabel: "ada" }];
    native.handlers.integrations_disconnect = () => {
      listed = [GITHUB];
      return null;
    };
    await show();
    await root.act(() => card("github").dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: 5, clientY: 5 })));
    const items = [...document.querySelectorAll<HTMLButtonElement>('[role="menuitem"]')];
    expect(items.map((item) => item.textContent)).toEqual(["Disconnect ada", "Pin to hub"]);
    await root.act(() => items[0].click());
    expect(native.invocations("integrations_disconnect")).toEqual([{ connectionId: "github" }]);
    expect(statusOf("github")).toBe("+ Connect");
  });
});
