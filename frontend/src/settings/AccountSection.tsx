// Settings ▸ Account: sign-in state, the account's e-mail, name and password,
// export and deletion.
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { t } from "../appearance/i18n";
import {
  canSubmitCredentials,
  changeDisplayName,
  changeEmail,
  changePassword,
  deleteAccount,
  exportAccount,
  MIN_PASSWORD_LENGTH,
  readAccount,
  readSessionStatus,
  rememberEmail,
  rememberMeCell,
  signOut,
  type AccountUser,
} from "../account/account";
import type { AuthMode } from "../account/authErrors";
import { PRIVACY_URL, TERMS_URL } from "../account/makerLinks";
import { submitSignIn } from "../account/signInFlow";
import { friendlyErrorText, userErrorText } from "../appearance/errorTexts";
import { DangerButton, Field, GhostButton, PasswordInput, PrimaryButton, TextInput } from "../widgets/forms";
import { SegmentedTabs } from "../widgets/SegmentedTabs";
import { canDeleteAccount, canSaveDisplayName, canUpdateEmail, canUpdatePassword } from "./accountRules";

const tx = (key: string, options?: Record<string, unknown>) => t(`settings:accountsection.${key}`, options);

type FormName = "email" | "name" | "password" | "delete";

function AccountRow({ label, value, action, children }: { label: string; value?: ReactNode; action?: ReactNode; children?: ReactNode }) {
  return (
    <div className="account-row">
      <div className="account-row__head">
        <div className="account-row__text">
          <div className="settings-row__label">{label}</div>
          {value !== undefined && <div className="account-row__value">{value}</div>}
        </div>
        {action}
      </div>
      {children}
    </div>
  );
}

function PasswordField(props: { label: string; value: string; onChange: (v: string) => void; placeholder?: string; hint?: string | null }) {
  return (
    <Field label={props.label} hint={props.hint} warn>
      <PasswordInput value={props.value} onChange={props.onChange} placeholder={props.placeholder} />
    </Field>
  );
}

function TextField(props: { label: string; value: string; onChange: (v: string) => void; placeholder?: string; type?: "text" | "email" }) {
  return (
    <Field label={props.label}>
      <TextInput type={props.type} value={props.value} onChange={props.onChange} placeholder={props.placeholder} />
    </Field>
  );
}

/** An inline form with Cancel, a busy label and the friendly error text. */
function InlineForm({
  children,
  submitLabel,
  canSubmit,
  onCancel,
  onSubmit,
  danger,
}: {
  children: ReactNode;
  submitLabel: string;
  canSubmit: boolean;
  onCancel: () => void;
  onSubmit: () => Promise<void>;
  danger?: boolean;
}) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit || busy) return;
    setBusy(true);
    setError(null);
    try {
      await onSubmit();
    } catch (failure) {
      setError(friendlyErrorText(failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="account-form" onSubmit={submit} noValidate>
      {children}
      {error && (
        <div className="auth-error" role="alert">
          {error}
        </div>
      )}
      <div className="account-form__actions">
        <GhostButton onClick={onCancel}>{tx("cancel")}</GhostButton>
        {danger ? (
          <DangerButton type="submit" disabled={!canSubmit || busy}>
            {busy ? tx("deleting") : submitLabel}
          </DangerButton>
        ) : (
          <PrimaryButton type="submit" disabled={!canSubmit || busy}>
            {busy ? tx("saving") : submitLabel}
          </PrimaryButton>
        )}
      </div>
    </form>
  );
}

function InlineSignIn({ onDone }: { onDone: (message: string) => void }) {
  const [mode, setMode] = useState<AuthMode>("login");
  const [email, setEmail] = useState("");
  const [displayName, setDisplayName] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmitCredentials(email, password, busy)) return;
    setBusy(true);
    try {
      const used = await submitSignIn({ mode, email, password, displayName, remember: rememberMeCell.read() });
      onDone(tx("signedInAs", { name: used }));
    } catch (failure) {
      onDone(userErrorText(failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="account-form" onSubmit={submit} noValidate>
      <SegmentedTabs
        value={mode}
        onChange={setMode}
        options={[
          { value: "login", label: tx("logIn") },
          { value: "register", label: tx("register") },
        ]}
      />
      <TextField label={tx("email")} type="email" value={email} onChange={setEmail} />
      {mode === "register" && <TextField label={tx("displayName")} value={displayName} onChange={setDisplayName} />}
      <PasswordField label={tx("password")} value={password} onChange={setPassword} placeholder={tx("charactersOrMore")} />
      <div className="account-form__actions">
        <PrimaryButton type="submit" disabled={!canSubmitCredentials(email, password, busy)}>
          {busy ? tx("checking") : mode === "login" ? tx("logIn") : tx("createAccount")}
        </PrimaryButton>
      </div>
    </form>
  );
}

function AccountDetails() {
  const [user, setUser] = useState<AccountUser | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [open, setOpen] = useState<FormName | null>(null);
  const [fields, setFields] = useState<Record<string, string>>({});
  const [exportState, setExportState] = useState<{ busy: boolean; message: string | null }>({ busy: false, message: null });

  useEffect(() => {
    let mounted = true;
    readAccount().then(
      (account) => mounted && setUser(account.user),
      (error) => mounted && setLoadError(friendlyErrorText(error)),
    );
    return () => {
      mounted = false;
    };
  }, []);

  if (loadError) return <div className="account-row__value">{loadError}</div>;
  if (!user) return <div className="account-row__value">{tx("loadingAccount")}</div>;

  const field = (name: string) => fields[name] ?? "";
  const set = (name: string) => (value: string) => setFields((current) => ({ ...current, [name]: value }));
  const toggle = (form: FormName) => {
    setFields({});
    setOpen((current) => (current === form ? null : form));
  };
  const close = () => {
    setFields({});
    setOpen(null);
  };
  const toggleButton = (form: FormName, label: string, danger = false) => (
    <button type="button" className={danger ? "button button--danger-ghost" : "button button--ghost"} onClick={() => toggle(form)}>
      {label}
    </button>
  );

  const newPassword = field("newPassword");
  const confirm = field("confirm");

  return (
    <>
      <AccountRow label={tx("email")} value={user.email} action={toggleButton("email", tx("change"))}>
        {open === "email" && (
          <InlineForm
            submitLabel={tx("updateEmail")}
            canSubmit={canUpdateEmail(field("newEmail"), field("password"), user.email)}
            onCancel={close}
            onSubmit={async () => {
              const updated = await changeEmail(field("password"), field("newEmail").trim());
              if (updated) setUser(updated);
              if (updated && rememberMeCell.read()) rememberEmail(updated.email);
              close();
            }}
          >
            <TextField label={tx("newEmail")} type="email" value={field("newEmail")} onChange={set("newEmail")} />
            <PasswordField
              label={tx("currentPassword")}
              placeholder={tx("confirmWithYourPassword")}
              value={field("password")}
              onChange={set("password")}
            />
          </InlineForm>
        )}
      </AccountRow>

      <AccountRow label={tx("displayName")} value={user.displayName?.trim() || tx("noValue")} action={toggleButton("name", tx("edit"))}>
        {open === "name" && (
          <InlineForm
            submitLabel={tx("save")}
            canSubmit={canSaveDisplayName(fields.name ?? user.displayName ?? "", user.displayName)}
            onCancel={close}
            onSubmit={async () => {
              const updated = await changeDisplayName((fields.name ?? "").trim());
              if (updated) setUser(updated);
              close();
            }}
          >
            <TextField
              label={tx("displayName")}
              placeholder={tx("yourName")}
              value={fields.name ?? user.displayName ?? ""}
              onChange={set("name")}
            />
          </InlineForm>
        )}
      </AccountRow>

      <AccountRow label={tx("password")} action={toggleButton("password", tx("change"))}>
        {open === "password" && (
          <InlineForm
            submitLabel={tx("updatePassword")}
            canSubmit={canUpdatePassword(field("current"), newPassword, confirm)}
            onCancel={close}
            onSubmit={async () => {
              await changePassword(field("current"), newPassword);
              close();
            }}
          >
            <PasswordField
              label={tx("currentPassword")}
              placeholder={tx("yourCurrentPassword")}
              value={field("current")}
              onChange={set("current")}
            />
            <PasswordField
              label={tx("newPassword")}
              placeholder={tx("charactersOrMore")}
              value={newPassword}
              onChange={set("newPassword")}
              hint={newPassword.length > 0 && newPassword.length < MIN_PASSWORD_LENGTH ? tx("useAtLeastCharacters") : null}
            />
            <PasswordField
              label={tx("confirmNewPassword")}
              placeholder={tx("reEnterTheNewPassword")}
              value={confirm}
              onChange={set("confirm")}
              hint={confirm !== "" && confirm !== newPassword ? tx("passwordsDonTMatch") : null}
            />
          </InlineForm>
        )}
      </AccountRow>

      <AccountRow
        label={tx("yourData")}
        value={exportState.message ?? undefined}
        action={
          <button
            type="button"
            className="button button--ghost"
            disabled={exportState.busy}
            onClick={async () => {
              setExportState({ busy: true, message: null });
              try {
                const path = await exportAccount();
                setExportState({ busy: false, message: tx("savedTo", { name: path }) });
              } catch (error) {
                setExportState({ busy: false, message: friendlyErrorText(error) });
              }
            }}
          >
            {exportState.busy ? tx("preparing") : tx("export")}
          </button>
        }
      />

      <AccountRow label={tx("deleteAccount")} action={toggleButton("delete", tx("delete"), true)}>
        {open === "delete" && (
          <div className="danger-panel">
            <p>{tx("thisDeletesYourAccountAndEverything")}</p>
            <p>{tx("itCannotBeUndoneAndWe")}</p>
            <InlineForm
              danger
              submitLabel={tx("deleteMyAccount")}
              canSubmit={canDeleteAccount(field("password"), field("typed"), user.email)}
              onCancel={close}
              onSubmit={async () => {
                await deleteAccount(field("password"));
              }}
            >
              <PasswordField label={tx("confirmYourPassword")} value={field("password")} onChange={set("password")} />
              <TextField label={tx("typeToConfirm", { name: user.email })} value={field("typed")} onChange={set("typed")} />
            </InlineForm>
          </div>
        )}
      </AccountRow>
    </>
  );
}

export function AccountSection() {
  const [signedIn, setSignedIn] = useState<boolean | null>(null);
  const [message, setMessage] = useState<string | null>(null);

  const refresh = () =>
    readSessionStatus().then(
      (status) => setSignedIn(status.signedIn),
      () => setSignedIn(false),
    );
  useEffect(() => {
    void refresh();
  }, []);

  return (
    <div className="settings-section" data-testid="settings-account">
      <AccountRow
        label={tx("account")}
        value={signedIn === null ? undefined : signedIn ? tx("signedIn") : tx("signedOut")}
        action={
          signedIn && (
            <button
              type="button"
              className="button button--ghost"
              onClick={async () => {
                try {
                  await signOut();
                  setMessage(tx("signedOutDone"));
                  setSignedIn(false);
                } catch (error) {
                  setMessage(friendlyErrorText(error));
                }
              }}
            >
              {tx("signOut")}
            </button>
          )
        }
      >
        {message && <div className="account-row__value">{message}</div>}
        {signedIn === false && (
          <InlineSignIn
            onDone={(text) => {
              setMessage(text);
              void refresh();
            }}
          />
        )}
      </AccountRow>
      {signedIn && <AccountDetails />}
      <footer className="account-footer">
        <p>{tx("workspaceDataIsEncryptedAtRest")}</p>
        <p>
          <a href={PRIVACY_URL}>{tx("privacyPolicy")}</a> · <a href={TERMS_URL}>{tx("termsOfService")}</a>
        </p>
      </footer>
    </div>
  );
}
