// The automations widget of the Today board: how many routines run, how the
// last runs went, and the latest of them.
import { t } from "../../appearance/i18n";
import { formatDate } from "../../appearance/format";
import type { WidgetSize } from "../../today/boardLayout";
import { Figure } from "../../today/views/Widgets";
import { classNames } from "../../widgets/classNames";
import type { Automation, LastRun } from "../automationRecords";
import { useAutomations } from "../automationStore";
import { automationTitle } from "./AutomationRow";
import "./automationsWidget.css";

const tx = (key: string, options?: Record<string, unknown>) => t(`automations:${key}`, options);

const LISTED: Record<WidgetSize, number> = { small: 0, medium: 2, large: 5, full: 5 };
const MAX_BARS = 12;
const MINUTE = 60_000;

/** "just now", "5m ago", "3h ago", "2d ago", else a short date. */
export function runAge(at: number, now = Date.now()): string {
  const minutes = Math.floor((now - at) / MINUTE);
  if (minutes < 1) return tx("widget.justNow");
  if (minutes < 60) return tx("widget.minutesAgo", { count: minutes });
  if (minutes < 24 * 60) return tx("widget.hoursAgo", { count: Math.floor(minutes / 60) });
  if (minutes < 7 * 24 * 60) return tx("widget.daysAgo", { count: Math.floor(minutes / (24 * 60)) });
  return formatDate(at, { day: "numeric", month: "short" });
}

type Ran = { automation: Automation; lastRun: LastRun };

export function AutomationsWidget({ size }: { size: WidgetSize }) {
  const { automations, loaded } = useAutomations();
  if (!loaded) return <p className="w-empty">{tx("widget.reading")}</p>;
  if (automations.length === 0) return <p className="w-empty">{tx("widget.empty")}</p>;
  const running = automations.filter((automation) => automation.enabled && automation.status === "active").length;
  const ran: Ran[] = automations
    .flatMap((automation) => (automation.lastRun ? [{ automation, lastRun: automation.lastRun }] : []))
    .sort((a, b) => b.lastRun.at - a.lastRun.at);
  const failing = ran.filter((entry) => entry.lastRun.outcome === "error").length;
  const listed = LISTED[size];
  return (
    <div className="w-body" data-testid="automations-widget">
      <Figure value={running} label={tx("widget.running", { count: running })} />
      {failing > 0 ? (
        <p className="w-note w-note--alarm">{tx("widget.failing", { count: failing })}</p>
      ) : (
        ran.length > 0 && <p className="w-note">{tx("widget.ran", { age: runAge(ran[0].lastRun.at) })}</p>
      )}
      {ran.length > 0 && (
        <div className="w-runs" aria-hidden="true">
          {ran
            .slice(0, MAX_BARS)
            .reverse()
            .map((entry) => (
              <span key={entry.automation.id} className={classNames("w-runs__bar", entry.lastRun.outcome === "error" && "is-alarm")} />
            ))}
        </div>
      )}
      {listed > 0 &&
        (ran.length === 0 ? (
          <p className="w-note w-note--quiet">{tx("widget.nothingYet")}</p>
        ) : (
          <ul className="w-runs__list">
            {ran.slice(0, listed).map((entry) => (
              <li key={entry.automation.id} className="w-runs__row">
                <span className="w-runs__title">{automationTitle(entry.automation)}</span>
                <span className="w-runs__age">{runAge(entry.lastRun.at)}</span>
              </li>
            ))}
          </ul>
        ))}
    </div>
  );
}
