// Outside services as the backend offers them, and the small rules the cards and
// the credentials form share: connections, provider looks, credential values,
// error texts and the mail servers filled in from an address.
import { errorText } from "../bridge/errors";
import type { GroupIcon } from "../layout/model";

export interface ConnectionSummary {
  id: string;
  accountLabel?: string;
}

export interface CredentialField {
  key: string;
  label: string;
  placeholder: string;
  secret: boolean;
  required: boolean;
}

export interface Integration {
  id: string;
  name: string;
  description: string;
  tags: string[];
  authKind: string;
  available: boolean;
  allowsMultiple: boolean;
  connected: boolean;
  accountLabel?: string;
  connections: ConnectionSummary[];
  credentialFields: CredentialField[];
}

export interface ConnectOutcome {
  status: string;
  authorizeUrl?: string;
}

type Raw = Record<string, unknown>;
const asRecord = (value: unknown): Raw => (typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Raw) : {});
const text = (value: unknown): string => (typeof value === "string" ? value : "");
const optionalText = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

function readConnection(value: unknown): ConnectionSummary | null {
  const raw = asRecord(value);
  const id = text(raw.id);
  if (id === "") return null;
  const accountLabel = optionalText(raw.accountLabel);
  return accountLabel ? { id, accountLabel } : { id };
}

function readCredentialField(value: unknown): CredentialField | null {
  const raw = asRecord(value);
  const key = text(raw.key);
  if (key === "") return null;
  return {
    key,
    label: text(raw.label) || key,
    placeholder: text(raw.placeholder),
    secret: raw.secret === true,
    required: raw.required === true,
  };
}

export function readIntegration(value: unknown): Integration | null {
  const raw = asRecord(value);
  const id = text(raw.id);
  if (id === "") return null;
  const accountLabel = optionalText(raw.accountLabel);
  return {
    id,
    name: text(raw.name) || id,
    description: text(raw.description),
    tags: list(raw.tags).filter((tag): tag is string => typeof tag === "string"),
    authKind: text(raw.authKind),
    available: raw.available === true,
    allowsMultiple: raw.allowsMultiple === true,
    connected: raw.connected === true,
    ...(accountLabel ? { accountLabel } : {}),
    connections: list(raw.connections).flatMap((item) => readConnection(item) ?? []),
    credentialFields: list(raw.credentialFields).flatMap((item) => readCredentialField(item) ?? []),
  };
}

export const readIntegrations = (value: unknown): Integration[] => list(value).flatMap((item) => readIntegration(item) ?? []);

/** The connected accounts; an integration that only says it is connected counts as one, under its own id. */
export function connectionsOf(integration: Integration): ConnectionSummary[] {
  if (integration.connections.length > 0) return integration.connections;
  if (!integration.connected) return [];
  return [integration.accountLabel ? { id: integration.id, accountLabel: integration.accountLabel } : { id: integration.id }];
}

export const canAddAnother = (integration: Integration): boolean => integration.allowsMultiple && connectionsOf(integration).length > 0;

export const hasCredentialForm = (integration: Integration): boolean =>
  integration.authKind === "credentials" && integration.credentialFields.length > 0;

export type ProviderAccent = "sage" | "sky" | "rose" | "neutral";

export interface ProviderStyle {
  icon: GroupIcon;
  accent: ProviderAccent;
}

const PROVIDER_STYLES: Record<string, ProviderStyle> = {
  weather: { icon: "weather", accent: "sage" },
  github: { icon: "github", accent: "neutral" },
  google_calendar: { icon: "calendar", accent: "sky" },
  gmail: { icon: "mail", accent: "rose" },
  email: { icon: "mail", accent: "rose" },
  outlook: { icon: "mail", accent: "sky" },
  spotify: { icon: "waves", accent: "sage" },
};

export const providerStyle = (id: string): ProviderStyle => PROVIDER_STYLES[id] ?? { icon: "layers", accent: "neutral" };

export const USERNAME_FIELD = "username";
export const HOST_FIELD = "imap_host";
export const PORT_FIELD = "imap_port";
export const isServerField = (key: string) => key === HOST_FIELD || key === PORT_FIELD;

// An app password as providers show it: four groups of four, one blank apart.
const GROUPED_SECRET = /^[A-Za-z0-9]{4}\s[A-Za-z0-9]{4}\s[A-Za-z0-9]{4}\s[A-Za-z0-9]{4}$/;

/** The value to send: trimmed, and a pasted app password without the blanks between its groups. */
export function normaliseCredential(value: string, field: CredentialField): string {
  const trimmed = value.trim();
  return field.secret && GROUPED_SECRET.test(trimmed) ? trimmed.replace(/\s/g, "") : trimmed;
}

const STATUS_PREFIX = /^(bad request|conflict|forbidden|unauthorized):\s*/i;

/** The backend's own words when the error carries them, without a leading status name. */
export function friendlyIntegrationError(error: unknown): string {
  let message = errorText(error);
  const brace = message.indexOf("{");
  if (brace >= 0) {
    try {
      const inner = asRecord(asRecord(JSON.parse(message.slice(brace))).error).message;
      if (typeof inner === "string" && inner.trim() !== "") message = inner;
    } catch {
      // Not JSON after all: the text stays as it is.
    }
  }
  return message.replace(STATUS_PREFIX, "").trim();
}

export interface MailServer {
  host: string;
  port: string;
}

const GMAIL_DOMAINS = ["gmail.com", "googlemail.com"];
const MAIL_SERVERS: Record<string, string> = {
  "gmail.com": "imap.gmail.com",
  "googlemail.com": "imap.gmail.com",
  "icloud.com": "imap.mail.me.com",
  "me.com": "imap.mail.me.com",
  "fastmail.com": "imap.fastmail.com",
  "yahoo.com": "imap.mail.yahoo.com",
  "outlook.com": "outlook.office365.com",
  "hotmail.com": "outlook.office365.com",
};

const domainOf = (address: string): string => {
  const at = address.indexOf("@");
  return at < 0
    ? ""
    : address
        .slice(at + 1)
        .trim()
        .toLowerCase();
};

export function mailServerFor(address: string): MailServer | null {
  const host = MAIL_SERVERS[domainOf(address)];
  return host ? { host, port: "993" } : null;
}

export const isGmailAddress = (address: string): boolean => GMAIL_DOMAINS.includes(domainOf(address));

export const GMAIL_TWO_STEP_URL = "https://myaccount.google.com/signinoptions/two-step-verification";
export const GMAIL_APP_PASSWORDS_URL = "https://myaccount.google.com/apppasswords";
