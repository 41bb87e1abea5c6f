/** A ring filled by done ÷ total, in the current colour. */
export function ProgressRing({ done, total, size = 18 }: { done: number; total: number; size?: number }) {
  const radius = 9;
  const circumference = 2 * Math.PI * radius;
  const share = total > 0 ? done / total : 0;
  return (
    <svg className="progress-ring" width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
      <circle cx="12" cy="12" r={radius} fill="none" stroke="currentColor" strokeOpacity="0.22" strokeWidth="2.6" />
      <circle
        cx="12"
        cy="12"
        r={radius}
        fill="none"
        stroke="currentColor"
        strokeWidth="2.6"
        strokeLinecap="round"
        strokeDasharray={`${circumference * share} ${circumference}`}
        transform="rotate(-90 12 12)"
      />
    </svg>
  );
}
