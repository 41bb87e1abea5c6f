import { classNames } from "./classNames";

interface Props {
  value: number;
  color?: "sage" | "rose" | "amber" | "sky";
  thickness?: "sm" | "md";
}

export function ProgressBar({ value, color = "sage", thickness = "sm" }: Props) {
  const clamped = Math.min(100, Math.max(0, Number.isFinite(value) ? value : 0));
  return (
    <div
      className={classNames("progress", `progress--${thickness}`, `progress--${color}`)}
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={clamped}
    >
      <div className="progress__fill" style={{ width: `${clamped}%` }} />
    </div>
  );
}
