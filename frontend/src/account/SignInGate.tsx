import { useState, type FormEvent } from "react";
import { t } from "../appearance/i18n";
import { BrandMark } from "../widgets/icons";
import { classNames } from "../widgets/classNames";
import { canSubmitCredentials, readRememberedEmail, rememberMeCell } from "./account";
import { submitSignIn } from "./signInFlow";
import { authErrorMessage, type AuthMode } from "./authErrors";
import { PRIVACY_URL, TERMS_URL } from "./makerLinks";
import { Field } from "../widgets/forms";

interface Props {
  /** Called after a successful sign-in or registration, to read the session again. */
  onSignedIn: () => void;
  /** The server ended the session this window had open; the gate says so. */
  sessionExpired?: boolean;
}

export function SignInGate({ onSignedIn, sessionExpired = false }: Props) {
  const [mode, setMode] = useState<AuthMode>("login");
  const [displayName, setDisplayName] = useState("");
  const [email, setEmail] = useState(readRememberedEmail);
  const [password, setPassword] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [remember, setRemember] = useState(() => rememberMeCell.read());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const register = mode === "register";
  const canSubmit = canSubmitCredentials(email, password, busy);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!canSubmit) return;
    setBusy(true);
    setError(null);
    try {
      await submitSignIn({ mode, email, password, displayName, remember });
      if (!register && !remember) setPassword("");
      setBusy(false);
      onSignedIn();
    } catch (failure) {
      setError(authErrorMessage(failure, mode));
      setBusy(false);
    }
  }

  const submitLabel = busy ? t("common:authgate.checking") : register ? t("common:authgate.createAccount") : t("common:authgate.logIn");

  return (
    <div className="auth-gate" data-testid="sign-in-gate">
      <form className="auth-card" onSubmit={submit} noValidate>
        <div className="auth-card__brand">
          <BrandMark size={30} />
          <div>
            <div className="auth-card__name">{t("common:app.name")}</div>
            <div className="auth-card__tagline">{t("common:app.tagline")}</div>
          </div>
        </div>

        <div className="auth-switch" role="tablist" data-region data-arrows="horizontal">
          {(["login", "register"] as const).map((option) => (
            <button
              key={option}
              type="button"
              role="tab"
              aria-selected={mode === option}
              data-testid={`sign-in-mode-${option}`}
              className={classNames("auth-switch__option", mode === option && "is-active")}
              onClick={() => {
                setMode(option);
                setError(null);
              }}
            >
              {option === "login" ? t("common:authgate.logIn") : t("common:authgate.register")}
            </button>
          ))}
        </div>

        {sessionExpired && !error && (
          <div className="auth-notice" role="status" data-testid="sign-in-expired">
            {t("common:authgate.sessionExpired")}
          </div>
        )}

        <h1 className="auth-card__headline">
          {register ? t("common:authgate.beginYour") : t("common:authgate.welcome")}
          <em>{register ? t("common:authgate.firstIssue") : t("common:authgate.back")}</em>
        </h1>
        <p className="auth-card__lede">
          {register ? t("common:authgate.anEmailAndAPasswordAnd") : t("common:authgate.signInToFindTheWorkspace")}
        </p>

        {/* Tab walks the text fields only; F6 reaches this region and the arrows every control in it. */}
        <div className="auth-card__controls" data-region data-arrows="vertical">
          {register && (
            <Field label={t("common:authgate.displayName")}>
              <input
                className="input"
                data-testid="sign-in-display-name"
                autoComplete="name"
                value={displayName}
                onChange={(e) => setDisplayName(e.target.value)}
              />
            </Field>
          )}
          <Field label={t("common:authgate.email")}>
            <input
              className="input"
              type="email"
              data-testid="sign-in-email"
              autoComplete="email"
              value={email}
              onChange={(e) => setEmail(e.target.value)}
            />
          </Field>
          <Field label={t("common:authgate.password")}>
            <span className="input-with-action">
              <input
                className="input"
                type={showPassword ? "text" : "password"}
                data-testid="sign-in-password"
                placeholder={t("common:authgate.charactersOrMore")}
                autoComplete={register ? "new-password" : "current-password"}
                value={password}
                onChange={(e) => setPassword(e.target.value)}
              />
              {password && (
                <button type="button" className="input-action" onClick={() => setShowPassword((v) => !v)}>
                  {showPassword ? t("common:authgate.hidePassword") : t("common:authgate.showPassword")}
                </button>
              )}
            </span>
          </Field>
          {!register && (
            <label className="checkbox">
              <input type="checkbox" data-testid="sign-in-remember" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
              <span>{t("common:authgate.rememberMe")}</span>
            </label>
          )}

          <button type="submit" className="button button--primary button--block" data-testid="sign-in-submit" disabled={!canSubmit}>
            {submitLabel}
          </button>
        </div>

        {error && (
          <div className="auth-error" role="alert" data-testid="sign-in-error">
            {error}
          </div>
        )}

        {register && (
          <p className="auth-card__legal" data-region data-arrows="horizontal">
            {t("common:authgate.byCreatingAnAccountYouAgree")} <a href={TERMS_URL}>{t("common:authgate.termsOfService")}</a>{" "}
            {t("common:authgate.and")} <a href={PRIVACY_URL}>{t("common:authgate.privacyPolicy")}</a>
            {t("common:authgate.agreeEnd")}
          </p>
        )}
      </form>
    </div>
  );
}
