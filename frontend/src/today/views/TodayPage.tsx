// The Today page: a greeting, a sentence about the day, and a board of widgets
// the user arranges.
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
  type RefObject,
} from "react";
import { t, tOr } from "../../appearance/i18n";
import { requestPage } from "../../frame/navigation";
import { appName, sideAppById } from "../../hub/sideApps";
import "../../habits/views/habits.css";
import { pageLabel } from "../../frame/pageKinds";
import { usePaneSize } from "../../frame/paneSize";
import type { PageProps } from "../../frame/pageTypes";
import { ErrorBoundary } from "../../widgets/ErrorBoundary";
import { GroupGlyph } from "../../widgets/icons";
import { classNames } from "../../widgets/classNames";
import type { GroupIcon } from "../../layout/model";
import { tileSpan, useBoardLayout, WIDGET_SIZES, WIDGETS, widgetSpec, type WidgetSize } from "../boardLayout";
import { formatCurrency } from "../../finance/money";
import { dayAheadLabel, greetingText, sinceLabel } from "../dayLabels";
import { overdueBeforeTodayCount } from "../dayModel";
import { TodayModelContext, useTodayModel, type TodayModel } from "../useTodayModel";
import { AutomationsWidget } from "../../automations/views/AutomationsWidget";
import { CheckinsWidget } from "../../checkins/views/CheckinsWidget";
import { FilesWidget } from "../../files/views/FilesWidget";
import { FlashcardsWidget } from "../../flashcards/views/FlashcardsWidget";
import { FocusWidget } from "../../focus/views/FocusWidget";
import { BurnRateWidget, FinanceWidget } from "./FinanceWidgets";
import { FocusPlannedWidget, HabitsWidget, OpenThreadsWidget, ScheduleWidget, WeekWidget, ZintraWidget } from "./Widgets";
import "./today.css";

const BODIES: Record<string, (props: { size: WidgetSize }) => ReactNode> = {
  openThreads: OpenThreadsWidget,
  focusPlanned: FocusPlannedWidget,
  schedule: ScheduleWidget,
  zintra: ZintraWidget,
  week: WeekWidget,
  habits: HabitsWidget,
  burnRate: BurnRateWidget,
  finance: FinanceWidget,
  focus: FocusWidget,
  files: FilesWidget,
  checkins: CheckinsWidget,
  flashcards: FlashcardsWidget,
  automations: AutomationsWidget,
};

const widgetName = (id: string) => {
  const app = sideAppById(id);
  return app ? appName(app) : tOr(`common:widget.${id}`, widgetSpec(id)?.name ?? id);
};

/** While a focus session runs: whether it is paused, and how far into it the user is. */
export function FocusLine({ focus }: { focus: TodayModel["focusState"] }) {
  if (!focus?.active) return null;
  return (
    <p className="today-focus" data-testid="today-focus">
      {t("today:header.focusLine", {
        state: t(focus.paused ? "today:header.focusPaused" : "today:header.quietHour"),
        elapsed: focus.elapsedMinutes,
        session: focus.durationMinutes,
      })}
    </p>
  );
}

export function LeadSentence({ model }: { model: TodayModel }) {
  const today = model.buckets.today.length;
  // A task of today that is already late is one of today's, not a carryover: counted once.
  const overdue = overdueBeforeTodayCount(model.buckets, model.todayDate);
  const tail = leadTail(model);
  let lead: ReactNode;
  if (overdue > 0 && today > 0) {
    lead = (
      <>
        <s>{t("today:header.carryover", { count: overdue })}</s>
        {t("today:header.andMore", { count: today })}
        {tail}
      </>
    );
  } else if (today > 0) {
    lead = (
      <>
        {today === 1 ? t("today:header.oneThing") : t("today:header.threads", { count: today })}
        {t("today:header.onThePage")}
        {tail}
      </>
    );
  } else if (overdue > 0) {
    lead = (
      <>
        <s>{t("today:header.waitingTask", { count: overdue })}</s>
        {t("today:header.waiting")}
        {tail}
      </>
    );
  } else if (model.buckets.doneToday > 0) lead = t("today:header.emptyDone", { count: model.buckets.doneToday });
  else if (model.buckets.totalOpen > 0) lead = t("today:header.blankUndated", { count: model.buckets.totalOpen });
  else lead = t("today:header.blank");
  return (
    <>
      <p className="today-lead" data-testid="today-lead">
        {lead}
      </p>
      <SecondLine model={model} />
    </>
  );
}

/** The first bill of the week that is not due today, else an open conversation, else nothing. */
function leadTail(model: TodayModel): string {
  const firstBill = model.billsThisWeek[0];
  if (firstBill && firstBill.nextCharge !== model.todayDate)
    return t("today:header.billTail", { merchant: firstBill.merchant, day: dayAheadLabel(firstBill.nextCharge) });
  return model.openThread ? t("today:header.threadTail", { since: sinceLabel(model.openThread.updatedAt) }) : "";
}

function SecondLine({ model }: { model: TodayModel }) {
  const overdue = model.buckets.overdue.length;
  const bills = model.billsThisWeek.reduce((total, bill) => total + bill.amount, 0);
  const parts = [
    ...(overdue > 0 ? [t("today:header.overdue", { count: overdue })] : []),
    ...(model.billsThisWeek.length > 0 ? [t("today:header.billsThisWeek", { amount: formatCurrency(bills, { decimals: 0 }) })] : []),
  ];
  if (parts.length === 0) return null;
  return (
    <p className="today-sub" data-testid="today-sub">
      {`${parts.join(" · ")}.`}
    </p>
  );
}

/** Tiles that change place glide from where they were, unless the board's width changed. */
function useTileGlide(board: RefObject<HTMLDivElement | null>, order: unknown) {
  const places = useRef(new Map<string, { left: number; top: number }>());
  const width = useRef(0);
  useLayoutEffect(() => {
    const element = board.current;
    if (!element) return;
    const resized = element.clientWidth !== width.current;
    width.current = element.clientWidth;
    const next = new Map<string, { left: number; top: number }>();
    for (const tile of element.querySelectorAll<HTMLElement>("[data-tile]")) {
      const place = { left: tile.offsetLeft, top: tile.offsetTop };
      const before = places.current.get(tile.dataset.tile ?? "");
      next.set(tile.dataset.tile ?? "", place);
      if (!before || resized || typeof tile.animate !== "function") continue;
      if (before.left === place.left && before.top === place.top) continue;
      tile.animate([{ transform: `translate(${before.left - place.left}px, ${before.top - place.top}px)` }, { transform: "none" }], {
        duration: 220,
        easing: "cubic-bezier(0.2, 0, 0, 1)",
      });
    }
    places.current = next;
  }, [board, order]);
}

const SCROLL_EDGE = 76;
const SCROLL_STEP = 16;

function scrollParentOf(element: HTMLElement): HTMLElement | null {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    const overflow = getComputedStyle(parent).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && parent.scrollHeight > parent.clientHeight) return parent;
  }
  return null;
}

function columnsFor(sizeClass: string) {
  return sizeClass === "lg" ? 4 : sizeClass === "xs" ? 1 : 2;
}

export default function TodayPage(_props: PageProps) {
  const model = useTodayModel();
  const board = useBoardLayout();
  const size = usePaneSize();
  const [editing, setEditing] = useState(false);
  const [carried, setCarried] = useState<string | null>(null);
  const tilesRef = useRef(board.tiles);
  tilesRef.current = board.tiles;
  const boardElement = useRef<HTMLDivElement | null>(null);
  useTileGlide(boardElement, board.tiles);
  const columns = columnsFor(size.sizeClass);
  const onBoard = new Set(board.tiles.map((tile) => tile.id));
  const missing = WIDGETS.filter((widget) => !onBoard.has(widget.id));

  useEffect(() => {
    if (!editing) setCarried(null);
  }, [editing]);

  // A tile picked up with the pointer follows it from tile to tile; Escape puts it back.
  const pressTile = (event: ReactPointerEvent<HTMLElement>, id: string) => {
    if (!editing || event.button !== 0 || (event.target as HTMLElement).closest("button, a, input, select, textarea")) return;
    const startX = event.clientX;
    const startY = event.clientY;
    const from = board.tiles.findIndex((tile) => tile.id === id);
    const scroller = scrollParentOf(event.currentTarget);
    let picked = false;
    let lastOver: string | undefined = id;
    let pointerY = startY;
    let frame = 0;
    // Near the scroll area's edges the page scrolls, faster the closer the pointer is.
    const autoscroll = () => {
      frame = 0;
      if (!scroller) return;
      const area = scroller.getBoundingClientRect();
      const depth = Math.max(0, area.top + SCROLL_EDGE - pointerY) - Math.max(0, pointerY - (area.bottom - SCROLL_EDGE));
      if (depth === 0) return;
      scroller.scrollTop -= Math.sign(depth) * Math.min(SCROLL_STEP, Math.ceil((Math.abs(depth) / SCROLL_EDGE) * SCROLL_STEP));
      frame = requestAnimationFrame(autoscroll);
    };
    const move = (moved: PointerEvent) => {
      if (!picked && Math.hypot(moved.clientX - startX, moved.clientY - startY) < 5) return;
      if (!picked) {
        picked = true;
        setCarried(id);
      }
      pointerY = moved.clientY;
      if (!frame) frame = requestAnimationFrame(autoscroll);
      const over = document.elementFromPoint(moved.clientX, moved.clientY)?.closest<HTMLElement>("[data-tile]")?.dataset.tile;
      const entered = over !== lastOver;
      lastOver = over;
      if (entered && over && over !== id) {
        const tiles = tilesRef.current;
        board.move(
          tiles.findIndex((tile) => tile.id === id),
          tiles.findIndex((tile) => tile.id === over),
        );
      }
    };
    const end = () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("keydown", escape, true);
      setCarried(null);
    };
    const escape = (key: globalThis.KeyboardEvent) => {
      if (key.key !== "Escape" || !picked) return;
      key.preventDefault();
      key.stopPropagation();
      board.move(
        tilesRef.current.findIndex((tile) => tile.id === id),
        from,
      );
      end();
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("keydown", escape, true);
  };

  const keyOnTile = (event: KeyboardEvent<HTMLElement>, index: number) => {
    if (!editing || event.altKey || event.ctrlKey || event.metaKey || event.target !== event.currentTarget) return;
    if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
      event.preventDefault();
      event.stopPropagation();
      const to = index + (event.key === "ArrowLeft" ? -1 : 1);
      board.move(index, to);
      requestAnimationFrame(() => document.querySelector<HTMLElement>(`[data-tile="${board.tiles[index]?.id}"]`)?.focus());
    }
  };

  return (
    <TodayModelContext.Provider value={model}>
      <div className="page today-page" data-testid="page-today" data-loaded={model.loaded}>
        <header className="today-header" data-region data-arrows="horizontal">
          <div className="today-header__text">
            <h1 className="today-greeting" data-testid="today-greeting">
              {t(model.profileName ? "today:header.hello" : "today:header.helloUnnamed", {
                greeting: greetingText(model.now),
                name: model.profileName,
              })}
            </h1>
            <FocusLine focus={model.focusState} />
            <LeadSentence model={model} />
          </div>
          <div className="today-header__actions">
            {editing ? (
              <>
                <button type="button" className="button button--ghost" onClick={board.reset}>
                  {t("today:header.reset")}
                </button>
                <button type="button" className="button button--primary" onClick={() => setEditing(false)}>
                  {t("today:header.done")}
                </button>
              </>
            ) : (
              <button type="button" className="button button--ghost" data-testid="today-customize" onClick={() => setEditing(true)}>
                {t("today:header.customize")}
              </button>
            )}
          </div>
        </header>
        {board.tiles.length === 0 ? (
          <div className="today-blank">
            <h2>{t("today:board.blankTitle")}</h2>
            <p>{t("today:board.blankBody")}</p>
            {!editing && (
              <button type="button" className="button button--primary" onClick={() => setEditing(true)}>
                {t("today:header.customize")}
              </button>
            )}
          </div>
        ) : (
          <div
            ref={boardElement}
            className={classNames("today-board", editing && "is-editing")}
            style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
            data-region
            data-arrows="both"
          >
            {board.tiles.map((tile, index) => {
              const spec = widgetSpec(tile.id)!;
              const span = tileSpan(tile.size, columns);
              const Body = BODIES[tile.id];
              const name = widgetName(tile.id);
              return (
                <section
                  key={tile.id}
                  data-tile={tile.id}
                  data-testid={`widget-${tile.id}`}
                  className={classNames("tile", `tile--${spec.accent}`, `tile--${tile.size}`, carried === tile.id && "is-carried")}
                  style={{
                    gridColumn: `span ${span.columns}`,
                    gridRow: `span ${span.rows}`,
                    animationDelay: `${Math.min(240 + 60 * index, 560) - 240}ms`,
                  }}
                  tabIndex={editing ? 0 : -1}
                  data-arrow-stop={editing ? "" : undefined}
                  aria-label={name}
                  aria-description={editing ? t("today:board.moveHint") : undefined}
                  onPointerDown={(event) => pressTile(event, tile.id)}
                  onKeyDown={(event) => keyOnTile(event, index)}
                >
                  <header className="tile__head">
                    {editing ? (
                      <>
                        <span className="tile__name">
                          <GroupGlyph icon={spec.icon as GroupIcon} size={14} />
                          {name}
                        </span>
                        <span className="tile__edit" data-arrows="horizontal">
                          {spec.sizes.length > 1 &&
                            WIDGET_SIZES.filter((option) => spec.sizes.includes(option)).map((option) => (
                              <button
                                key={option}
                                type="button"
                                className={classNames("tile__size", tile.size === option && "is-on")}
                                title={t(`today:board.sizes.${option}`)}
                                aria-pressed={tile.size === option}
                                onClick={() => board.resize(tile.id, option)}
                              >
                                {t(`today:board.sizeShort.${option}`)}
                              </button>
                            ))}
                          <button
                            type="button"
                            className="tile__remove"
                            aria-label={t("today:board.remove", { name })}
                            onClick={() => board.remove(tile.id)}
                          >
                            ×
                          </button>
                        </span>
                      </>
                    ) : (
                      <button
                        type="button"
                        className="tile__open"
                        aria-label={t("today:board.open", { page: pageLabel(spec.opens) })}
                        onClick={() => requestPage({ page: spec.opens })}
                      >
                        <GroupGlyph icon={spec.icon as GroupIcon} size={14} />
                        {name}
                      </button>
                    )}
                  </header>
                  <div className="tile__body" ref={(element) => element?.toggleAttribute("inert", editing)}>
                    <ErrorBoundary
                      label={t("today:board.widgetLabel", { name })}
                      resetKey={tile.id}
                      fallback={(error, retry) => (
                        <div className="tile__error">
                          <strong>{t("today:board.failed")}</strong>
                          <span>{error.message}</span>
                          <button type="button" className="text-link" onClick={retry}>
                            {t("today:board.tryAgain")}
                          </button>
                        </div>
                      )}
                    >
                      <Body size={tile.size} />
                    </ErrorBoundary>
                  </div>
                </section>
              );
            })}
          </div>
        )}
        {editing && (
          <section className="today-add">
            <h3>{t("today:board.addWidgets")}</h3>
            {missing.length === 0 ? (
              <p className="w-note">{t("today:board.everything")}</p>
            ) : (
              <div className="today-add__chips" data-arrows="horizontal">
                {missing.map((widget) => (
                  <button key={widget.id} type="button" className="w-chip w-chip--button" onClick={() => board.add(widget.id)}>
                    + {widgetName(widget.id)}
                  </button>
                ))}
              </div>
            )}
          </section>
        )}
      </div>
    </TodayModelContext.Provider>
  );
}
