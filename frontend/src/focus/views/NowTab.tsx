// The Now tab: choose what to focus on and how, then run the block.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import type { ShieldPreflightEntry } from "../../bridge/commandTable";
import { useTasks } from "../../tasks/taskStore";
import { classNames } from "../../widgets/classNames";
import { RadioGroup } from "../../widgets/RadioGroup";
import {
  beginActivitySession,
  endFocusSession,
  formatFocusDuration,
  logFocusSession,
  shieldPreflight,
  startFocusSession,
} from "../focusApi";
import { DEFAULT_SETUP, plannedMinutes, type FocusPageData, type SessionSetup } from "../focusPageData";
import { SessionView } from "./SessionView";

const MAX_TASK_CHIPS = 8;
const DURATIONS = [25, 50, 90];
const POMODORO_PAIRS = [
  [25, 5],
  [50, 10],
];
const SHIELD_LEVELS = ["off", "nudge", "shield"] as const;

/** "a, b, c and 2 more": the programs the shield can cover but not minimise. */
export function unshieldableNames(entries: ShieldPreflightEntry[]): string {
  const names = entries.map((entry) => entry.displayName || entry.process);
  const more = names.length > 3 ? t("focus:setup.more", { count: names.length - 3 }) : "";
  return names.slice(0, 3).join(", ") + more;
}

export const sessionLabel = (intent: string) => intent.trim() || t("focus:page.suggestion");

function Choice<T>({
  label,
  options,
  value,
  onChange,
  text,
}: {
  label: string;
  options: readonly T[];
  value: T;
  onChange(value: T): void;
  text(value: T): string;
}) {
  return (
    <div className="focus-choice">
      <span className="focus-choice__label">{label}</span>
      <RadioGroup
        className="focus-choice__row"
        label={label}
        options={options}
        value={value}
        onChange={onChange}
        keyOf={text}
        optionClass="focus-chip"
        arrows={false}
      >
        {text}
      </RadioGroup>
    </div>
  );
}

export function NowTab({ data, onSessionEnded }: { data: FocusPageData; onSessionEnded(): void }) {
  const [setup, setSetup] = useState<SessionSetup>(DEFAULT_SETUP);
  const [running, setRunning] = useState<{ startedAt: number } | null>(null);
  const [unshieldable, setUnshieldable] = useState<ShieldPreflightEntry[]>([]);
  const { tasks } = useTasks();
  const openTasks = tasks.filter((task) => task.status !== "done").slice(0, MAX_TASK_CHIPS);
  const change = (patch: Partial<SessionSetup>) => setSetup((current) => ({ ...current, ...patch }));

  useEffect(() => {
    if (setup.shield !== "shield") return setUnshieldable([]);
    let live = true;
    shieldPreflight().then(
      (entries) => live && setUnshieldable(entries),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [setup.shield]);

  const start = async () => {
    const request = {
      sessionLabel: sessionLabel(setup.intent),
      durationMinutes: plannedMinutes(setup),
      taskId: setup.taskId,
      shield: setup.shield,
    };
    await startFocusSession(request).catch(() => {});
    await beginActivitySession().catch(() => {});
    setRunning({ startedAt: Date.now() });
  };

  const end = async (completed: boolean) => {
    if (!running) return;
    const log = {
      intent: sessionLabel(setup.intent),
      taskId: setup.taskId,
      plannedMinutes: plannedMinutes(setup),
      technique: setup.technique,
      startedAt: running.startedAt,
      completed,
    };
    await logFocusSession(log).catch(() => {});
    await endFocusSession().catch(() => {});
    setRunning(null);
    onSessionEnded();
  };

  if (running) return <SessionView setup={{ ...setup, intent: sessionLabel(setup.intent) }} onEnd={(completed) => void end(completed)} />;

  const pair = POMODORO_PAIRS.find(([focus, pause]) => focus === setup.focusMinutes && pause === setup.breakMinutes) ?? POMODORO_PAIRS[0];
  return (
    <div className="focus-now" data-testid="focus-now">
      <p className="focus-eyebrow">{t("focus:setup.ready")}</p>
      <h2 className="focus-heading">{t("focus:setup.question")}</h2>
      <input
        className="input focus-intent"
        data-testid="focus-intent"
        aria-label={t("focus:setup.intention")}
        placeholder={t("focus:page.suggestion")}
        value={setup.intent}
        onChange={(event) => change({ intent: event.target.value, taskId: null })}
      />
      {openTasks.length > 0 && (
        <div className="focus-choice__row">
          {openTasks.map((task) => (
            <button
              key={task.id}
              type="button"
              className={classNames("focus-chip", setup.taskId === task.id && "is-active")}
              onClick={() => change({ intent: task.title, taskId: task.id })}
            >
              {task.title}
            </button>
          ))}
        </div>
      )}
      <Choice
        label={t("focus:setup.technique")}
        options={["continuous", "pomodoro"] as const}
        value={setup.technique}
        onChange={(technique) => change({ technique })}
        text={(value) => t(`focus:setup.${value}`)}
      />
      {setup.technique === "continuous" ? (
        <Choice
          label={t("focus:setup.duration")}
          options={DURATIONS}
          value={setup.durationMinutes}
          onChange={(durationMinutes) => change({ durationMinutes })}
          text={(count) => t("focus:setup.minutes", { count })}
        />
      ) : (
        <Choice
          label={t("focus:setup.focusBreak")}
          options={POMODORO_PAIRS}
          value={pair}
          onChange={([focusMinutes, breakMinutes]) => change({ focusMinutes, breakMinutes })}
          text={([focus, pause]) => `${focus} / ${pause}`}
        />
      )}
      <Choice
        label={t("focus:setup.shielding")}
        options={SHIELD_LEVELS}
        value={setup.shield}
        onChange={(shield) => change({ shield })}
        text={(level) => t(`focus:setup.${level}`)}
      />
      <p className="focus-hint">{t(`focus:setup.${setup.shield}Hint`)}</p>
      {setup.shield === "shield" && unshieldable.length > 0 && (
        <p className="focus-hint focus-hint--warning" data-testid="focus-unshieldable">
          {t("focus:setup.unshieldable", { names: unshieldableNames(unshieldable) })}
        </p>
      )}
      <button type="button" className="button button--primary focus-start" data-testid="focus-start" onClick={() => void start()}>
        {t("focus:setup.start")}
      </button>
      <p className="focus-footer">
        {/* No claim about the best hours to focus: nothing here keeps the hours of past sessions to base one on. */}
        {[
          t("focus:setup.streak", { count: data.streakDays }),
          t("focus:setup.earned", { duration: formatFocusDuration(data.earnedFocusSeconds) }),
        ].join(" · ")}
      </p>
    </div>
  );
}
