// A running focus block: its countdown ring, pause and the way to end it. The
// pause is this view's own; the native session keeps watching.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { classNames } from "../../widgets/classNames";
import { isComplete, phaseSeconds, startCountdown, tick, type SessionSetup } from "../focusPageData";

const RING_RADIUS = 147;
const RING_BOX = 300;
const CIRCUMFERENCE = 2 * Math.PI * RING_RADIUS;

const SHIELD_BADGES = { off: "trackingOnly", shield: "shieldOn", nudge: "nudgeOn" } as const;

export function SessionView({ setup, onEnd }: { setup: SessionSetup; onEnd(completed: boolean): void }) {
  const [countdown, setCountdown] = useState(() => startCountdown(setup));
  const [paused, setPaused] = useState(false);
  const complete = isComplete(setup, countdown);

  useEffect(() => {
    if (paused || complete) return;
    const timer = window.setInterval(() => setCountdown((current) => tick(setup, current)), 1000);
    return () => window.clearInterval(timer);
  }, [paused, complete, setup]);

  const onBreak = countdown.phase === "break";
  const fill = 1 - countdown.remaining / phaseSeconds(setup, countdown.phase);
  const minutes = Math.floor(countdown.remaining / 60);
  const seconds = String(countdown.remaining % 60).padStart(2, "0");
  const eyebrow = complete ? "complete" : onBreak ? "break" : "inFocus";
  const line = complete ? "wellDone" : onBreak ? "rest" : "stay";
  return (
    <div className="focus-session" data-testid="focus-session">
      <p className="focus-eyebrow">{t(`focus:session.${eyebrow}`)}</p>
      <h2 className="focus-heading">{setup.intent}</h2>
      {setup.technique === "pomodoro" && <p className="focus-round">{t("focus:session.round", { count: countdown.round })}</p>}
      <span className="focus-badge">{t(`focus:session.${SHIELD_BADGES[setup.shield]}`)}</span>
      <div className="focus-ring">
        <svg viewBox={`0 0 ${RING_BOX} ${RING_BOX}`} width={RING_BOX} height={RING_BOX} aria-hidden="true">
          <circle className="focus-ring__track" cx={RING_BOX / 2} cy={RING_BOX / 2} r={RING_RADIUS} />
          <circle
            className={classNames("focus-ring__fill", onBreak && "is-break", paused && "is-paused")}
            cx={RING_BOX / 2}
            cy={RING_BOX / 2}
            r={RING_RADIUS}
            strokeDasharray={CIRCUMFERENCE}
            strokeDashoffset={CIRCUMFERENCE * (1 - Math.min(1, Math.max(0, fill)))}
            transform={`rotate(-90 ${RING_BOX / 2} ${RING_BOX / 2})`}
          />
        </svg>
        <div className="focus-ring__centre">
          <span className="focus-ring__time" data-testid="focus-remaining">
            {minutes}:{seconds}
          </span>
          <span className="focus-ring__line">{t(`focus:session.${line}`)}</span>
        </div>
      </div>
      {!complete && <p className="focus-hint">{t(onBreak ? "focus:session.onBreak" : "focus:session.focused")}</p>}
      <div className="focus-session__actions">
        {complete ? (
          <button type="button" className="button button--primary" onClick={() => onEnd(true)}>
            {t("focus:session.finish")}
          </button>
        ) : (
          <>
            <button type="button" className="button button--ghost" data-testid="focus-pause" onClick={() => setPaused((value) => !value)}>
              {t(paused ? "focus:session.resume" : "focus:session.pause")}
            </button>
            <button type="button" className="button button--ghost" data-testid="focus-end" onClick={() => onEnd(false)}>
              {t("focus:session.end")}
            </button>
          </>
        )}
      </div>
    </div>
  );
}
