// The form for services connected with credentials (mailboxes over IMAP with an
// app password). What is typed lives only in this form: it is dropped when the
// sheet closes or shows another service, sent only with the submit, and never
// written to the console.
import { useId, useRef, useState, type FormEvent } from "react";
import { t } from "../appearance/i18n";
import { classNames } from "../widgets/classNames";
import { GroupGlyph } from "../widgets/icons";
import { Sheet } from "../widgets/Sheet";
import {
  connectionsOf,
  friendlyIntegrationError,
  GMAIL_APP_PASSWORDS_URL,
  GMAIL_TWO_STEP_URL,
  HOST_FIELD,
  isGmailAddress,
  isServerField,
  mailServerFor,
  normaliseCredential,
  PORT_FIELD,
  providerStyle,
  USERNAME_FIELD,
  type CredentialField,
  type Integration,
} from "./integrationRecords";
import "./integrations.css";

const tx = (key: string, options?: Record<string, unknown>) => t(`integrations:${key}`, options);

interface Props {
  integration: Integration | null;
  onClose(): void;
  onSubmit(fields: Record<string, string>): Promise<unknown>;
  onDisconnect(connectionId: string): void;
}

export function IntegrationCredentialsSheet({ integration, ...rest }: Props) {
  // Keyed by the service, so showing another one (or none) starts from nothing.
  return integration ? <CredentialsSheet key={integration.id} integration={integration} {...rest} /> : null;
}

type Values = Record<string, string>;

/** The fields to send: each credential field in order, normalised, empty ones left out. */
export function credentialsToSend(fields: readonly CredentialField[], values: Values): Values {
  const sent: Values = {};
  for (const field of fields) {
    const value = normaliseCredential(values[field.key] ?? "", field);
    if (value !== "") sent[field.key] = value;
  }
  return sent;
}

/** The server fields after the address changed: found values fill fields that are empty or still hold the last fill. */
export function autoFillServer(values: Values, lastFill: Values, address: string): { values: Values; filled: Values } {
  const server = mailServerFor(address);
  if (!server) return { values, filled: lastFill };
  const next = { ...values };
  const filled = { ...lastFill };
  for (const [key, found] of [
    [HOST_FIELD, server.host],
    [PORT_FIELD, server.port],
  ] as const) {
    const current = next[key] ?? "";
    if (current === "" || current === lastFill[key]) {
      next[key] = found;
      filled[key] = found;
    }
  }
  return { values: next, filled };
}

function CredentialsSheet({ integration, onClose, onSubmit, onDisconnect }: Props & { integration: Integration }) {
  const formId = useId();
  const [values, setValues] = useState<Values>({});
  const [error, setError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);
  const [helpOpened, setHelpOpened] = useState(false);
  const [manualServer, setManualServer] = useState(false);
  const [keepOpen, setKeepOpen] = useState(false);
  const lastFill = useRef<Values>({});

  const fields = integration.credentialFields;
  const usernameField = fields.find((field) => field.key === USERNAME_FIELD);
  const otherFields = fields.filter((field) => field.key !== USERNAME_FIELD && !isServerField(field.key));
  const serverFields = fields.filter((field) => isServerField(field.key));
  const connections = connectionsOf(integration);
  const username = values[USERNAME_FIELD] ?? "";
  const gmail = isGmailAddress(username);
  const missingRequired = fields.some((field) => field.required && (values[field.key] ?? "").trim() === "");
  const style = providerStyle(integration.id);

  const setValue = (key: string, value: string) => {
    if (key !== USERNAME_FIELD) {
      setValues((current) => ({ ...current, [key]: value }));
      return;
    }
    const next = autoFillServer({ ...values, [key]: value }, lastFill.current, value);
    lastFill.current = next.filled;
    setValues(next.values);
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (submitting || missingRequired) return;
    setSubmitting(true);
    setError(null);
    try {
      await onSubmit(credentialsToSend(fields, values));
      if (!keepOpen) {
        onClose();
        return;
      }
      setValues({});
      lastFill.current = {};
    } catch (failure) {
      setError(friendlyIntegrationError(failure));
    } finally {
      setSubmitting(false);
    }
  };

  const input = (field: CredentialField, autoFocus: boolean) => (
    <label key={field.key} className="field">
      <span className="field__label">{field.required ? field.label : tx("sheet.optional", { label: field.label })}</span>
      <input
        className="input"
        type={field.secret ? "password" : field.key === USERNAME_FIELD ? "email" : "text"}
        value={values[field.key] ?? ""}
        placeholder={field.placeholder}
        autoFocus={autoFocus}
        autoComplete={field.secret ? "new-password" : "off"}
        spellCheck={false}
        data-testid={`credential-${field.key}`}
        onChange={(event) => setValue(field.key, event.target.value)}
      />
      {field.key === PORT_FIELD && <span className="field__hint">{tx("sheet.portHint")}</span>}
    </label>
  );

  const serverFilled = serverFields.length > 0 && serverFields.every((field) => (values[field.key] ?? "") !== "");

  return (
    <Sheet
      open
      variant="modal"
      width={560}
      title={integration.name}
      subtitle={tx("sheet.subtitle")}
      icon={
        <span className={classNames("integration-sheet__icon", `hub-card--${style.accent}`)}>
          <GroupGlyph icon={style.icon} size={18} />
        </span>
      }
      onClose={onClose}
      footer={
        <div className="integration-sheet__footer">
          <label className="integration-sheet__keep">
            <input type="checkbox" className="checkbox" checked={keepOpen} onChange={(event) => setKeepOpen(event.target.checked)} />
            {tx("sheet.keepOpen")}
          </label>
          <button type="button" className="button button--ghost" onClick={onClose}>
            {tx("sheet.cancel")}
          </button>
          <button
            type="submit"
            form={formId}
            className="button button--primary"
            disabled={submitting || missingRequired}
            data-testid="credentials-submit"
          >
            {submitting ? tx("sheet.verifying") : tx("sheet.connectAccount")}
          </button>
        </div>
      }
    >
      <div className="integration-sheet" data-testid="credentials-sheet">
        {connections.length > 0 && (
          <section className="integration-sheet__connected">
            <h3 className="integration-sheet__heading">{tx("sheet.connected", { count: connections.length })}</h3>
            <ul className="integration-sheet__accounts">
              {connections.map((connection) => (
                <li key={connection.id} className="integration-sheet__account">
                  <span>{connection.accountLabel ?? integration.name}</span>
                  <button type="button" className="button button--ghost" onClick={() => onDisconnect(connection.id)}>
                    {tx("sheet.disconnect")}
                  </button>
                </li>
              ))}
            </ul>
            <h3 className="integration-sheet__heading">{tx("sheet.addAnother")}</h3>
          </section>
        )}
        <form id={formId} className="integration-sheet__form" onSubmit={(event) => void submit(event)}>
          {usernameField && input(usernameField, true)}
          {otherFields.length > 0 && (
            <div className="integration-sheet__grid">{otherFields.map((field, index) => input(field, !usernameField && index === 0))}</div>
          )}
          {serverFields.length > 0 &&
            (manualServer ? (
              <div className="integration-sheet__grid">{serverFields.map((field) => input(field, false))}</div>
            ) : (
              <div className="integration-sheet__server">
                <span aria-hidden="true">✦</span>
                <span>{serverFilled ? tx("sheet.serverDetected") : tx("sheet.serverFromAddress")}</span>
                <button type="button" className="text-link" onClick={() => setManualServer(true)}>
                  {tx("sheet.editManually")}
                </button>
              </div>
            ))}
        </form>
        <GmailHelp open={helpOpened || gmail} highlighted={gmail} onToggle={() => setHelpOpened((open) => !open)} />
        {error && (
          <div className="integration-sheet__error" role="alert" data-testid="credentials-error">
            {error}
          </div>
        )}
        <p className="integration-sheet__note">{tx("sheet.readOnlyNote")}</p>
      </div>
    </Sheet>
  );
}

function GmailHelp({ open, highlighted, onToggle }: { open: boolean; highlighted: boolean; onToggle(): void }) {
  return (
    <section className={classNames("integration-help", highlighted && "is-highlighted")} data-testid="gmail-help">
      <button type="button" className="integration-help__toggle" aria-expanded={open} onClick={onToggle}>
        {highlighted ? tx("help.titleHighlighted") : tx("help.title")}
      </button>
      {open && (
        <ol className="integration-help__steps">
          <li>
            {tx("help.turnOn")}{" "}
            <a href={GMAIL_TWO_STEP_URL} target="_blank" rel="noreferrer">
              {tx("help.twoStep")}
            </a>{" "}
            {tx("help.twoStepTail")}
          </li>
          <li>
            {tx("help.open")}{" "}
            <a href={GMAIL_APP_PASSWORDS_URL} target="_blank" rel="noreferrer">
              {tx("help.appPasswords")}
            </a>
            {tx("help.nameIt")}
            <code>Zintra</code>
            {tx("help.createIt")}
          </li>
          <li>{tx("help.paste")}</li>
          <li>{tx("help.fullAddress")}</li>
        </ol>
      )}
    </section>
  );
}
