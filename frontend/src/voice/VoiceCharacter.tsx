// Zintra's face in the voice overlay: an open ring whose mouth follows the
// session's state (and moves while it talks), with two blinking eyes.
import { useEffect, useRef, useState } from "react";

export type CharacterState = "resting" | "listening" | "thinking" | "speaking" | "error";

const CENTRE = 340;
const RADIUS = 226;
const TARGET_ANGLE: Record<CharacterState, number> = { resting: 50, listening: 56, thinking: 44, speaking: 48, error: 38 };
const clampAngle = (angle: number) => Math.min(66, Math.max(30, angle));

export function targetAngle(state: CharacterState, seconds: number): number {
  if (state !== "speaking") return clampAngle(TARGET_ANGLE[state]);
  const wobble = 0.6 * Math.sin(seconds * Math.PI * 6.2) + 0.4 * Math.sin(seconds * Math.PI * 10.6 + 1.4);
  return clampAngle(46 + 12 * wobble);
}

/** The ring from the point `angle` degrees above the centre line round to its mirror below. */
export function arcPath(angle: number): string {
  const radians = (angle * Math.PI) / 180;
  const x = CENTRE + RADIUS * Math.cos(radians);
  const dy = RADIUS * Math.sin(radians);
  const f = (value: number) => value.toFixed(2);
  return `M ${f(x)} ${f(CENTRE - dy)} A ${RADIUS} ${RADIUS} 0 1 0 ${f(x)} ${f(CENTRE + dy)}`;
}

const prefersReducedMotion = () => window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;

function useMouthAngle(state: CharacterState): number {
  const [angle, setAngle] = useState(() => targetAngle(state, 0));
  const drawn = useRef(angle);
  useEffect(() => {
    if (prefersReducedMotion()) {
      drawn.current = clampAngle(TARGET_ANGLE[state]);
      setAngle(drawn.current);
      return;
    }
    let frame = 0;
    let last = performance.now();
    const step = (now: number) => {
      const dt = Math.min(0.05, Math.max(0, (now - last) / 1000));
      last = now;
      const target = targetAngle(state, now / 1000);
      drawn.current += (target - drawn.current) * Math.min(1, 12 * dt);
      setAngle(drawn.current);
      if (state === "speaking" || Math.abs(target - drawn.current) > 0.05) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [state]);
  return angle;
}

function useBlink(enabled: boolean): boolean {
  const [closed, setClosed] = useState(false);
  useEffect(() => {
    if (!enabled || prefersReducedMotion()) return;
    const timers: number[] = [];
    const later = (ms: number, action: () => void) => timers.push(window.setTimeout(action, ms));
    const blink = (at: number) => {
      later(at, () => setClosed(true));
      later(at + 130, () => setClosed(false));
    };
    const schedule = () => {
      const wait = 2600 + Math.random() * 3800;
      blink(wait);
      if (Math.random() < 0.25) blink(wait + 260);
      later(wait + 400, schedule);
    };
    schedule();
    return () => {
      timers.forEach((timer) => window.clearTimeout(timer));
      setClosed(false);
    };
  }, [enabled]);
  return closed;
}

export function VoiceCharacter({ state }: { state: CharacterState }) {
  const angle = useMouthAngle(state);
  const blinking = useBlink(state !== "error");
  const eyeScale = blinking ? 0.1 : 1;
  return (
    <svg className={`voice-character voice-character--${state}`} viewBox="0 0 680 680" aria-hidden="true" data-testid="voice-character">
      <path className="voice-character-ring" d={arcPath(angle)} />
      {[280, 400].map((cx) => (
        <ellipse key={cx} className="voice-character-eye" cx={cx} cy={CENTRE} rx={40} ry={40 * eyeScale} />
      ))}
    </svg>
  );
}
