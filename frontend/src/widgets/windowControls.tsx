import type { MouseEvent as ReactMouseEvent } from "react";
import { t } from "../appearance/i18n";
import { invoke, logFailure, type CommandName } from "../bridge/commands";
import { classNames } from "./classNames";
import { Icon } from "./icons";

type WindowCommand = Extract<CommandName, "window_minimize" | "window_maximize" | "window_close" | "plugin:window|start_dragging">;

const run = (cmd: WindowCommand) => logFailure(invoke(cmd), cmd);

const CONTROLS = "button, input, select, textarea, a, [role='tab'], [data-no-drag]";

function onDragRegion(event: ReactMouseEvent): boolean {
  const target = event.target as Element | null;
  return event.button === 0 && !!target?.closest("[data-drag-region]") && !target.closest(CONTROLS);
}

/** Pressing the bare title bar moves the frameless window; a double click maximises it. */
export const windowDragHandlers = {
  onMouseDown(event: ReactMouseEvent) {
    if (onDragRegion(event) && event.detail === 1) run("plugin:window|start_dragging");
  },
  onDoubleClick(event: ReactMouseEvent) {
    if (onDragRegion(event)) run("window_maximize");
  },
};

/** Minimize, Maximize and Close of the frameless main window. */
export function WindowControls() {
  return (
    <div className="window-controls">
      <button
        type="button"
        className="window-button"
        aria-label={t("common:titlebar.minimize")}
        title={t("common:titlebar.minimize")}
        onClick={() => run("window_minimize")}
      >
        <Icon name="minimize" size={14} />
      </button>
      <button
        type="button"
        className="window-button"
        aria-label={t("common:titlebar.maximize")}
        title={t("common:titlebar.maximize")}
        onClick={() => run("window_maximize")}
      >
        <Icon name="maximize" size={12} />
      </button>
      <button
        type="button"
        className="window-button window-button--close"
        aria-label={t("common:titlebar.close")}
        title={t("common:titlebar.close")}
        onClick={() => run("window_close")}
      >
        <Icon name="close" size={14} />
      </button>
    </div>
  );
}

/** The title bar before anyone is signed in: the accent dot (pulsing while `busy`), the name and the window buttons. */
export function PlainTitleBar({ busy = false }: { busy?: boolean }) {
  return (
    <header className="title-bar title-bar--plain" data-drag-region data-region data-arrows="horizontal" {...windowDragHandlers}>
      <span className={classNames("title-bar__pulse", busy && "is-busy")} data-testid="title-pulse" />
      <span className="title-bar__name">{t("common:app.name")}</span>
      <span className="title-bar__spacer" data-drag-region />
      <WindowControls />
    </header>
  );
}
