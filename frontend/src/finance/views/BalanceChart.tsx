// The balance line: settled past and forecast future as step lines, split at today,
// with the day markers, an optional dashed baseline and a draggable goal flag.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { t } from "../../appearance/i18n";
import type { Timeline, TimelinePoint } from "../balances";
import {
  centredWindow,
  clampWindow,
  compactAmount,
  DEFAULT_PRESETS,
  domainOf,
  easeInOutCubic,
  gridValues,
  presetWindow,
  brushWindow,
  tickOffsets,
  valueRange,
  type BrushGrip,
  type Domain,
  type Preset,
} from "../chartScale";
import { addDayCount, daysBetween, shortDayLabel, todayKey } from "../dates";
import { currencySymbol, formatMoney } from "../money";
import type { FinanceEvent } from "../recurrence";
import { classNames } from "../../widgets/classNames";

const WIDTH = 944;
const HEIGHT = 236;

export interface GoalFlag {
  day: number;
  label: string;
  sub: string;
  onDrag(offset: number): void;
}

interface Props {
  timeline: Timeline;
  empty?: boolean;
  baseline?: TimelinePoint[];
  presets?: Preset[];
  initialPreset?: string;
  pastLabel?: string;
  futureLabel?: string;
  showHeader?: boolean;
  goalFlag?: GoalFlag;
  focus?: { date: string; span: number; token: number };
  onDayClick?(date: string): void;
  onEventClick?(event: FinanceEvent, date: string): void;
}

const prefersReducedMotion = () => typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;

function stepPath(points: { x: number; y: number }[]): string {
  return points.map((point, i) => (i === 0 ? `M${point.x},${point.y}` : `H${point.x}V${point.y}`)).join("");
}

function useWindow(domain: ReturnType<typeof domainOf>, presets: Preset[], initial: string, focus: Props["focus"]) {
  const [window_, setWindow] = useState<[number, number]>(() =>
    presetWindow(presets.find((p) => p.label === initial) ?? presets[0], domain),
  );
  useEffect(() => setWindow((current) => clampWindow(current, domain)), [domain.start, domain.end]);
  const token = focus?.token;
  useEffect(() => {
    if (!focus) return;
    const target = centredWindow(daysBetween(todayKey(), focus.date), focus.span, domain);
    if (prefersReducedMotion()) return setWindow(target);
    let from: [number, number] | null = null;
    let frame = 0;
    const began = performance.now();
    const step = (time: number) => {
      setWindow((current) => {
        from ??= current;
        const t = Math.min(1, (time - began) / 420);
        const k = easeInOutCubic(t);
        return [Math.round(from[0] + (target[0] - from[0]) * k), Math.round(from[1] + (target[1] - from[1]) * k)];
      });
      if (time - began < 420) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [token]);
  return [window_, setWindow] as const;
}

export function BalanceChart({
  timeline,
  empty,
  baseline,
  presets = DEFAULT_PRESETS,
  initialPreset = "1M",
  pastLabel = t("finance:chart.settled"),
  futureLabel = t("finance:chart.forecast"),
  showHeader = true,
  goalFlag,
  focus,
  onDayClick,
  onEventClick,
}: Props) {
  const { points, todayIndex } = timeline;
  const domain = useMemo(() => domainOf(todayIndex, points.length), [todayIndex, points.length]);
  const [[ws, we], setWindow] = useWindow(domain, presets, initialPreset, focus);
  const [show, setShow] = useState({ income: true, expense: true });
  const [cursor, setCursor] = useState<number | null>(null);
  const [dragging, setDragging] = useState(false);
  const svgRef = useRef<SVGSVGElement>(null);

  if (empty || points.length < 2) {
    return <div className="finance-chart finance-chart--empty">{t("finance:chart.empty")}</div>;
  }

  const at = (offset: number) => points[offset + todayIndex];
  const visible = points.filter((_, i) => i - todayIndex >= ws && i - todayIndex <= we);
  const baseFromToday = (baseline ?? []).filter((p, i) => i >= todayIndex && i - todayIndex <= we);
  const [low, high] = valueRange([...visible.map((p) => p.balance), ...baseFromToday.map((p) => p.balance)]);
  const x = (offset: number) => ((offset - ws) / (we - ws)) * WIDTH;
  const y = (value: number) => HEIGHT - ((value - low) / (high - low)) * HEIGHT;
  const line = (from: number, to: number, list: TimelinePoint[] = points) => {
    const out: { x: number; y: number }[] = [];
    for (let o = Math.max(from, ws); o <= Math.min(to, we); o++) {
      const point = list[o + todayIndex];
      if (point) out.push({ x: x(o), y: y(point.balance) });
    }
    if (out.length > 0 && to >= we) out.push({ x: WIDTH, y: out[out.length - 1].y });
    return out;
  };
  const past = line(ws, 0);
  const future = line(0, we);
  const area = (pts: { x: number; y: number }[], base: number) => (pts.length === 0 ? "" : `${stepPath(pts)}V${base}H${pts[0].x}Z`);
  const zeroY = y(0);
  const spansZero = low < 0 && high > 0;
  const symbol = currencySymbol();
  const offsetAt = (clientX: number) => {
    const box = svgRef.current!.getBoundingClientRect();
    return Math.round(ws + ((clientX - box.left) / box.width) * (we - ws));
  };
  const hovered = cursor !== null && !dragging ? at(cursor) : undefined;

  const onKey = (event: KeyboardEvent) => {
    const current = cursor ?? 0;
    const moves: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, PageUp: -7, PageDown: 7 };
    if (event.key in moves) {
      event.preventDefault();
      setCursor(Math.min(we, Math.max(ws, current + moves[event.key])));
    } else if (event.key === "Enter" && onDayClick) {
      event.preventDefault();
      onDayClick(at(current).date);
    } else if (event.key === "Escape") setCursor(null);
  };

  const flagVisible = goalFlag && goalFlag.day >= ws && goalFlag.day <= we;
  const dragFlag = (event: PointerEvent) => {
    event.preventDefault();
    event.stopPropagation();
    (event.target as Element).setPointerCapture?.(event.pointerId);
    setDragging(true);
  };
  const endBalance = at(we)?.balance ?? 0;
  const todayBalance = at(0)?.balance ?? 0;
  const activePreset = presets.find((preset) => {
    const [pws, pwe] = presetWindow(preset, domain);
    return pws === ws && pwe === we;
  });

  return (
    <div className="finance-chart">
      {showHeader && (
        <div className="finance-chart__header">
          <span>
            {t("finance:chart.today")} <strong>{formatMoney(todayBalance, { decimals: 0 })}</strong>
          </span>
          <span aria-hidden>→</span>
          <span>
            {we === 0
              ? t("finance:chart.today")
              : we > 0
                ? t("finance:chart.inDays", { count: we })
                : t("finance:chart.daysAgo", { count: -we })}{" "}
            <strong>{formatMoney(endBalance, { decimals: 0 })}</strong>
          </span>
          <span className="finance-chip">
            <span className={endBalance - todayBalance >= 0 ? "tone-sage" : "tone-rose"}>
              {formatMoney(endBalance - todayBalance, { decimals: 0, sign: true })}
            </span>
          </span>
        </div>
      )}
      <div className="finance-chart__plot">
        <svg
          ref={svgRef}
          viewBox={`0 0 ${WIDTH} ${HEIGHT + 22}`}
          className="finance-chart__svg"
          role="img"
          tabIndex={0}
          aria-label={t(onDayClick ? "finance:chart.labelAdd" : "finance:chart.label", {
            from: shortDayLabel(at(ws).date),
            to: shortDayLabel(at(we).date),
          })}
          data-testid="balance-chart"
          onKeyDown={onKey}
          onFocus={() => setCursor((c) => c ?? 0)}
          onPointerMove={(event) => {
            const offset = Math.min(we, Math.max(ws, offsetAt(event.clientX)));
            if (dragging && goalFlag) goalFlag.onDrag(offset);
            else setCursor(offset);
          }}
          onPointerUp={() => setDragging(false)}
          onPointerLeave={() => !dragging && setCursor(null)}
          onClick={(event) => {
            if (!onDayClick || (event.target as Element).closest(".finance-flag")) return;
            const point = at(Math.min(we, Math.max(ws, offsetAt(event.clientX))));
            if (point) onDayClick(point.date);
          }}
        >
          {gridValues([low, high]).map((value) => (
            <g key={value} className="finance-chart__grid">
              <line x1={0} x2={WIDTH} y1={y(value)} y2={y(value)} />
              <text x={4} y={y(value) - 3}>
                {compactAmount(value).startsWith("\u2212")
                  ? `\u2212${symbol}${compactAmount(value).slice(1)}`
                  : `${symbol}${compactAmount(value)}`}
              </text>
            </g>
          ))}
          <path className="finance-chart__past-area" d={area(past, HEIGHT)} />
          {spansZero ? (
            <>
              <clipPath id="finance-above">
                <rect x={0} y={0} width={WIDTH} height={zeroY} />
              </clipPath>
              <clipPath id="finance-below">
                <rect x={0} y={zeroY} width={WIDTH} height={HEIGHT - zeroY} />
              </clipPath>
              <path className="finance-chart__future-area" clipPath="url(#finance-above)" d={area(future, zeroY)} />
              <path className="finance-chart__future-area is-below" clipPath="url(#finance-below)" d={area(future, zeroY)} />
              <line className="finance-chart__zero" x1={0} x2={WIDTH} y1={zeroY} y2={zeroY} />
            </>
          ) : (
            <path className={classNames("finance-chart__future-area", high <= 0 && "is-below")} d={area(future, high <= 0 ? 0 : HEIGHT)} />
          )}
          {baseline && <path className="finance-chart__baseline" d={stepPath(line(0, we, baseline))} data-testid="chart-baseline" />}
          <path className="finance-chart__past" d={stepPath(past)} />
          <path className="finance-chart__future" d={stepPath(future)} data-testid="chart-future" />
          {ws <= 0 && we >= 0 && <line className="finance-chart__today" x1={x(0)} x2={x(0)} y1={0} y2={HEIGHT} />}
          {visible.map((point, i) => {
            const offset = i + ws;
            const income = point.events.some((e) => e.amount > 0);
            const expense = point.events.some((e) => e.amount < 0);
            const shown = (income && show.income) || (expense && show.expense);
            if (!shown) return null;
            const tone = income && expense ? "sky" : income ? "sage" : "amber";
            return (
              <circle
                key={point.date}
                className={`finance-chart__dot tone-fill-${tone}`}
                opacity={point.settled ? 0.55 : 1}
                cx={x(offset)}
                cy={y(point.balance)}
                r={3.5}
              />
            );
          })}
          {hovered && cursor !== null && (
            <g className="finance-chart__cursor">
              <line x1={x(cursor)} x2={x(cursor)} y1={0} y2={HEIGHT} />
              <circle cx={x(cursor)} cy={y(hovered.balance)} r={4.5} />
            </g>
          )}
          {flagVisible && goalFlag && (
            <g className="finance-flag" data-testid="goal-flag">
              <line x1={x(goalFlag.day)} x2={x(goalFlag.day)} y1={0} y2={HEIGHT} />
              {at(goalFlag.day) && <circle cx={x(goalFlag.day)} cy={y(at(goalFlag.day).balance)} r={4} />}
              <g
                className="finance-flag__pill"
                role="slider"
                tabIndex={0}
                aria-label={t("finance:chart.flagLabel", { label: goalFlag.label })}
                aria-valuenow={goalFlag.day}
                onPointerDown={dragFlag}
                onKeyDown={(event) => {
                  const step = event.key === "ArrowLeft" ? -15 : event.key === "ArrowRight" ? 15 : 0;
                  if (!step) return;
                  event.preventDefault();
                  event.stopPropagation();
                  goalFlag.onDrag(goalFlag.day + step);
                }}
              >
                <rect x={Math.min(WIDTH - 150, x(goalFlag.day) + 4)} y={6} width={146} height={34} rx={8} />
                <text x={Math.min(WIDTH - 150, x(goalFlag.day) + 4) + 8} y={20}>
                  {goalFlag.label}
                </text>
                <text className="finance-flag__sub" x={Math.min(WIDTH - 150, x(goalFlag.day) + 4) + 8} y={34}>
                  {goalFlag.sub}
                </text>
              </g>
            </g>
          )}
          {tickOffsets(ws, we).map((offset) => (
            <text key={offset} className="finance-chart__tick" x={x(offset)} y={HEIGHT + 16} textAnchor="middle">
              {offset === 0 ? t("finance:chart.today") : shortDayLabel(addDayCount(todayKey(), offset))}
            </text>
          ))}
        </svg>
        {hovered && cursor !== null && (
          <div className="finance-chart__tip" style={{ left: `${(x(cursor) / WIDTH) * 100}%` }} role="status">
            <div className="finance-chart__tip-head">
              {t(hovered.settled ? "finance:chart.tipSettled" : "finance:chart.tipForecast", { date: shortDayLabel(hovered.date) })}
            </div>
            <strong>{formatMoney(hovered.balance, { decimals: 0 })}</strong>
            {(onEventClick ? hovered.events : hovered.events.slice(0, 3)).map((event) =>
              onEventClick ? (
                <button key={event.id} type="button" className="finance-chart__event" onClick={() => onEventClick(event, hovered.date)}>
                  {event.merchant} {formatMoney(event.amount, { decimals: 0, sign: true })}
                </button>
              ) : (
                <div key={event.id} className="finance-chart__event">
                  {event.merchant} {formatMoney(event.amount, { decimals: 0, sign: true })}
                </div>
              ),
            )}
            {!onEventClick && hovered.events.length > 3 && <div>{t("finance:chart.more", { count: hovered.events.length - 3 })}</div>}
          </div>
        )}
      </div>
      <div className="finance-chart__controls">
        <span className="finance-legend">
          <i className="is-past" /> {pastLabel} <i className="is-future" /> {futureLabel}
          {baseline && (
            <>
              <i className="is-base" /> {t("finance:chart.base")}
            </>
          )}
          <i className="is-income" /> {t("finance:chart.income")} <i className="is-expense" /> {t("finance:chart.expense")}
        </span>
        <span className="finance-chart__group" role="group" aria-label={t("finance:chart.range")}>
          {t("finance:chart.range")}
          {presets.map((preset) => (
            <button
              key={preset.label}
              type="button"
              className={classNames("finance-chip", activePreset === preset && "is-active")}
              aria-pressed={activePreset === preset}
              onClick={() => setWindow(presetWindow(preset, domain))}
            >
              {preset.label === "All" ? t("finance:chart.all") : preset.label}
            </button>
          ))}
        </span>
        <span className="finance-chart__group" role="group" aria-label={t("finance:chart.show")}>
          {t("finance:chart.show")}
          {(["income", "expense"] as const).map((kind) => (
            <button
              key={kind}
              type="button"
              className={classNames("finance-chip", show[kind] && "is-active")}
              aria-pressed={show[kind]}
              onClick={() => setShow((current) => ({ ...current, [kind]: !current[kind] }))}
            >
              {t(kind === "income" ? "finance:chart.incomeToggle" : "finance:chart.expensesToggle")}
            </button>
          ))}
        </span>
      </div>
      <Brush points={points} todayIndex={todayIndex} domain={domain} window={[ws, we]} onWindow={setWindow} />
    </div>
  );
}

const MINI_HEIGHT = 40;

/** The whole domain in miniature with a box over the window: drag the box to move it, an edge to resize it. */
function Brush(props: {
  points: TimelinePoint[];
  todayIndex: number;
  domain: Domain;
  window: [number, number];
  onWindow(window: [number, number]): void;
}) {
  const { points, todayIndex, domain, window: current, onWindow } = props;
  const [ws, we] = current;
  const trackRef = useRef<HTMLDivElement>(null);
  const drag = useRef<{ grip: BrushGrip; x: number; origin: [number, number] } | null>(null);
  const span = domain.end - domain.start;
  const share = (offset: number) => ((offset - domain.start) / span) * 100;
  const [low, high] = valueRange(points.map((p) => p.balance));
  const mini = stepPath(
    points.map((p, i) => ({
      x: (i / Math.max(1, points.length - 1)) * WIDTH,
      y: MINI_HEIGHT - ((p.balance - low) / (high - low)) * MINI_HEIGHT,
    })),
  );
  const begin = (grip: BrushGrip) => (event: PointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { grip, x: event.clientX, origin: current };
  };
  const move = (event: PointerEvent) => {
    const state = drag.current;
    const track = trackRef.current;
    if (!state || !track) return;
    const days = ((event.clientX - state.x) / track.getBoundingClientRect().width) * span;
    const next = brushWindow(state.grip, state.origin, days, domain);
    if (next[0] !== ws || next[1] !== we) onWindow(next);
  };
  const end = () => {
    drag.current = null;
  };
  const keys = (grip: BrushGrip) => (event: KeyboardEvent) => {
    const step = event.key === "ArrowLeft" ? -1 : event.key === "ArrowRight" ? 1 : 0;
    if (!step) return;
    event.preventDefault();
    onWindow(brushWindow(grip, current, step, domain));
  };
  const dayAt = (offset: number) => points[offset + todayIndex]?.date ?? "";
  const handlers = { onPointerMove: move, onPointerUp: end, onPointerCancel: end };
  return (
    <div className="finance-brush" data-testid="chart-brush">
      <div className="finance-row finance-row--spread">
        <small className="finance-muted">{t("finance:chart.window")}</small>
        <small data-testid="brush-range">
          {t("finance:chart.windowRange", { from: shortDayLabel(dayAt(ws)), to: shortDayLabel(dayAt(we)) })}
        </small>
      </div>
      <div className="finance-brush__track" ref={trackRef}>
        <svg viewBox={`0 0 ${WIDTH} ${MINI_HEIGHT}`} preserveAspectRatio="none" aria-hidden>
          <path className="finance-brush__line" d={mini} />
        </svg>
        <div
          className="finance-brush__box"
          style={{ left: `${share(ws)}%`, width: `${share(we) - share(ws)}%` }}
          role="slider"
          tabIndex={0}
          aria-label={t("finance:chart.brushLabel")}
          aria-valuemin={domain.start}
          aria-valuemax={domain.end}
          aria-valuenow={ws}
          data-testid="brush-box"
          onPointerDown={begin("move")}
          onKeyDown={keys("move")}
          {...handlers}
        >
          {(["start", "end"] as const).map((grip) => (
            <span
              key={grip}
              className={`finance-brush__edge is-${grip}`}
              role="slider"
              tabIndex={0}
              aria-label={t(grip === "start" ? "finance:chart.brushStart" : "finance:chart.brushEnd")}
              aria-valuenow={grip === "start" ? ws : we}
              data-testid={`brush-${grip}`}
              onPointerDown={begin(grip)}
              onKeyDown={(event) => {
                event.stopPropagation();
                keys(grip)(event);
              }}
              {...handlers}
            />
          ))}
        </div>
      </div>
      <div className="finance-muted finance-brush__dates">
        <small>{shortDayLabel(dayAt(domain.start))}</small>
        <small className="finance-brush__today" style={{ left: `${share(0)}%` }}>
          {t("finance:chart.today")}
        </small>
        <small>{shortDayLabel(dayAt(domain.end))}</small>
      </div>
    </div>
  );
}
