// The shield overlay: one per monitor; the one the native side names draws the
// card with the way back to focus and the slow way out.
import { useCallback, useEffect, useRef, useState } from "react";
import { t } from "../appearance/i18n";
import { currentWindowLabel } from "../bridge/commands";
import {
  dismissShield,
  getShieldEngagement,
  grantShieldException,
  onShieldEngaged,
  onShieldReleased,
  shieldReady,
  SHIELD_ESCAPE_SECONDS,
  SHIELD_GRANT_MINUTES,
  type ShieldEngagement,
} from "../focus/focusApi";
import { drawsCard, intentOf, reasonAccepted } from "../focus/shieldCard";
import "../focus/shield.css";
import { useLookFromOtherWindows } from "./useLookFromOtherWindows";
import { Field } from "../widgets/forms";

type Stage = "none" | "counting" | "reason";

export default function ShieldApp() {
  useLookFromOtherWindows({ keepDark: true });
  const ownLabel = useRef(currentWindowLabel() ?? "");
  const [card, setCard] = useState<ShieldEngagement | null>(null);
  const [stage, setStage] = useState<Stage>("none");
  const [remaining, setRemaining] = useState(SHIELD_ESCAPE_SECONDS);
  const [reason, setReason] = useState("");
  const [submitting, setSubmitting] = useState(false);

  const showCard = useCallback((next: ShieldEngagement | null) => {
    setCard(next);
    setStage("none");
    setReason("");
    setRemaining(SHIELD_ESCAPE_SECONDS);
  }, []);

  useEffect(() => {
    let live = true;
    getShieldEngagement().then(
      (engagement) => live && engagement && showCard(engagement),
      () => {},
    );
    const stops = [onShieldEngaged((engagement) => live && showCard(engagement)), onShieldReleased(() => live && showCard(null))];
    return () => {
      live = false;
      for (const stop of stops)
        void stop.then(
          (unlisten) => unlisten(),
          () => {},
        );
    };
  }, [showCard]);

  useEffect(() => {
    if (card) shieldReady().catch(() => {});
  }, [card]);

  const backToFocus = useCallback(() => {
    const shown = card;
    setCard(null);
    setStage("none");
    dismissShield().catch(() => setCard(shown));
  }, [card]);

  useEffect(() => {
    if (!card) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      backToFocus();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [card, backToFocus]);

  useEffect(() => {
    if (stage !== "counting") return;
    if (remaining <= 0) {
      setStage("reason");
      return;
    }
    const timer = window.setTimeout(() => setRemaining((value) => value - 1), 1000);
    return () => window.clearTimeout(timer);
  }, [stage, remaining]);

  const unblock = () => {
    if (!card || !reasonAccepted(reason) || submitting) return;
    setSubmitting(true);
    grantShieldException({ process: card.process, label: card.label, reason: reason.trim(), minutes: SHIELD_GRANT_MINUTES })
      .then(
        () => showCard(null),
        () => backToFocus(),
      )
      .finally(() => setSubmitting(false));
  };

  if (!card || !drawsCard(card, ownLabel.current)) {
    return <div className="overlay-root shield-cover" data-testid="root-ShieldApp" />;
  }
  const app = card.label || card.process;
  const intent = intentOf(card, t("focus:shield.thisBlock"));
  const context = [`${intent}.`, ...card.signals].join(" · ");
  return (
    <div className="overlay-root shield-cover" data-testid="root-ShieldApp">
      <section className="shield-card" role="dialog" aria-labelledby="shield-title" data-testid="shield-card">
        <p className="shield-card__eyebrow">{t("focus:shield.eyebrow")}</p>
        <h1 id="shield-title" className="shield-card__title">
          {t("focus:shield.blocked", { app })}
        </h1>
        <p className="shield-card__context">
          {t("focus:shield.middleOf")} <strong>{context}</strong>
        </p>
        {card.unshieldable && <p className="shield-card__warning">{t("focus:shield.unshieldable", { app })}</p>}
        {stage === "none" && (
          <div className="shield-card__actions">
            <button type="button" className="button button--primary" data-testid="shield-back" onClick={backToFocus}>
              {t("focus:shield.backToFocus")}
            </button>
            <button
              type="button"
              className="button button--ghost"
              data-testid="shield-need"
              onClick={() => {
                setRemaining(SHIELD_ESCAPE_SECONDS);
                setStage("counting");
              }}
            >
              {t("focus:shield.needThis", { intent })}
            </button>
          </div>
        )}
        {stage === "counting" && (
          <div className="shield-card__countdown">
            <p className="shield-card__count" data-testid="shield-count">
              {remaining}
            </p>
            <p>{t("focus:shield.countdownBody")}</p>
            <button type="button" className="button button--ghost" onClick={backToFocus}>
              {t("focus:shield.neverMind")}
            </button>
          </div>
        )}
        {stage === "reason" && (
          <form
            className="shield-card__reason"
            onSubmit={(event) => {
              event.preventDefault();
              unblock();
            }}
          >
            <Field label={t("focus:shield.reasonLabel", { app })}>
              <textarea
                autoFocus
                className="field__input"
                data-testid="shield-reason"
                value={reason}
                onChange={(event) => setReason(event.target.value)}
              />
            </Field>
            <div className="shield-card__actions">
              <button
                type="submit"
                className="button button--primary"
                data-testid="shield-unblock"
                disabled={!reasonAccepted(reason) || submitting}
              >
                {t("focus:shield.unblock", { count: SHIELD_GRANT_MINUTES })}
              </button>
              <button type="button" className="button button--ghost" onClick={backToFocus}>
                {t("focus:shield.backToFocus")}
              </button>
            </div>
            <p className="shield-card__note">{t("focus:shield.debriefNote")}</p>
          </form>
        )}
      </section>
    </div>
  );
}
