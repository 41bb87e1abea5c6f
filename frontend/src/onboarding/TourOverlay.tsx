// The getting-started tour: two questions, a walk through the main pages, the
// extras the answers suggest, and four keys worth remembering.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { t } from "../appearance/i18n";
import { readAccount } from "../account/account";
import { requestPage } from "../frame/navigation";
import { Dialog } from "../widgets/Dialog";
import { classNames } from "../widgets/classNames";
import { GroupGlyph, Icon } from "../widgets/icons";
import {
  applySuggestions,
  closeTour,
  NO_ANSWERS,
  readOnboarding,
  suggestionsFor,
  TOUR_VERSION,
  WATCH_ITEMS,
  WORK_KINDS,
  writeOnboarding,
  type OnboardingAnswers,
  type Suggestion,
} from "./onboarding";
import "./tour.css";

const tx = (key: string, options?: Record<string, unknown>) => t(`tour:${key}`, options);

/** The stops of the walk: the page whose icon and name head it, or the layout stop. */
const STOPS = ["today", "tasks", "notes", "calendar", "companion", "folders", "layout", "hub"] as const;
type Step = "welcome" | "work" | "watch" | (typeof STOPS)[number] | "suggestions" | "done";
export const STEPS: Step[] = ["welcome", "work", "watch", ...STOPS, "suggestions", "done"];

// The account's name, read once per window.
let nameOnce: Promise<string | null> | null = null;
function accountName(): Promise<string | null> {
  nameOnce ??= readAccount().then(
    ({ user }) => user?.displayName?.trim() || user?.email || null,
    () => null,
  );
  return nameOnce;
}

function Choice({
  type,
  checked,
  title,
  detail,
  onChange,
  testId,
}: {
  type: "radio" | "checkbox";
  checked: boolean;
  title: string;
  detail: string;
  onChange: () => void;
  testId: string;
}) {
  return (
    <label className={classNames("tour-choice", checked && "is-checked")} data-testid={testId}>
      <input type={type} checked={checked} onChange={onChange} name={type === "radio" ? "tour-work" : undefined} />
      <span>
        <span className="tour-choice__title">{title}</span>
        <span className="tour-choice__detail">{detail}</span>
      </span>
    </label>
  );
}

function Stop({ stop }: { stop: (typeof STOPS)[number] }) {
  const eyebrow = stop === "layout" ? tx("stop.layout.eyebrow") : t(`common:page.${stop}`);
  return (
    <>
      <div className="tour__eyebrow">
        {stop === "layout" ? <GroupGlyph icon="layers" size={16} /> : <Icon name={stop} size={16} />}
        <span className="eyebrow">{stop === "hub" ? tx("stop.hub.eyebrow") : eyebrow}</span>
      </div>
      <h2 className="tour__title">{tx(`stop.${stop}.title`)}</h2>
      <p className="tour__lead">{tx(`stop.${stop}.lead`)}</p>
      <ul className="tour__points">
        {[1, 2, 3].map((n) => (
          <li key={n}>{tx(`stop.${stop}.point${n}`)}</li>
        ))}
      </ul>
    </>
  );
}

function Header({ eyebrow, title, lead }: { eyebrow: string; title: string; lead: ReactNode }) {
  return (
    <>
      <div className="eyebrow">{eyebrow}</div>
      <h2 className="tour__title">{title}</h2>
      <p className="tour__lead">{lead}</p>
    </>
  );
}

export function TourOverlay() {
  const [index, setIndex] = useState(0);
  const [answers, setAnswers] = useState<OnboardingAnswers>(NO_ANSWERS);
  const [accepted, setAccepted] = useState<Suggestion[] | null>(null);
  const [applying, setApplying] = useState(false);
  const [failed, setFailed] = useState<Suggestion[]>([]);
  const [name, setName] = useState<string | null>(null);
  const primaryRef = useRef<HTMLButtonElement>(null);
  const step = STEPS[index];
  const offered = suggestionsFor(answers);

  useEffect(() => {
    let live = true;
    void accountName().then((found) => live && setName(found));
    return () => {
      live = false;
    };
  }, []);
  // Each step starts with the focus on its primary button, so Enter moves on.
  useEffect(() => {
    primaryRef.current?.focus();
  }, [index]);

  const skip = () => {
    writeOnboarding({ completedVersion: TOUR_VERSION, answers: readOnboarding().answers });
    closeTour();
  };

  const finish = async () => {
    const chosen = accepted ?? offered;
    writeOnboarding({ completedVersion: TOUR_VERSION, answers });
    setApplying(true);
    setFailed(await applySuggestions(chosen));
    setApplying(false);
    setIndex(STEPS.indexOf("done"));
  };
  const openZintra = () => {
    writeOnboarding({ completedVersion: TOUR_VERSION, answers });
    closeTour();
    requestPage({ page: "today" });
  };
  const next = () => {
    if (step === "suggestions") void finish();
    else if (step === "done") openZintra();
    else setIndex(index + 1);
  };

  const chosen = accepted ?? offered;
  const toggleSuggestion = (id: Suggestion) =>
    setAccepted(
      chosen.includes(id) ? chosen.filter((item) => item !== id) : offered.filter((item) => item === id || chosen.includes(item)),
    );

  let body: ReactNode;
  if (step === "welcome") {
    body = (
      <>
        <Header
          eyebrow={tx("welcome.eyebrow")}
          title={name ? tx("welcome.titleNamed", { name }) : tx("welcome.title")}
          lead={tx("welcome.lead")}
        />
        <p className="tour__text">{tx("welcome.text")}</p>
      </>
    );
  } else if (step === "work") {
    body = (
      <>
        <Header eyebrow={tx("work.eyebrow")} title={tx("work.title")} lead={tx("work.lead")} />
        <div className="tour-choices" role="radiogroup" aria-label={tx("work.aria")}>
          {WORK_KINDS.map((kind) => (
            <Choice
              key={kind}
              type="radio"
              testId={`tour-work-${kind}`}
              checked={answers.workKind === kind}
              title={tx(`work.${kind}.title`)}
              detail={tx(`work.${kind}.detail`)}
              onChange={() => {
                setAnswers({ ...answers, workKind: kind });
                setAccepted(null);
              }}
            />
          ))}
        </div>
      </>
    );
  } else if (step === "watch") {
    body = (
      <>
        <Header eyebrow={tx("watch.eyebrow")} title={tx("watch.title")} lead={tx("watch.lead")} />
        <div className="tour-choices" role="group" aria-label={tx("watch.title")}>
          {WATCH_ITEMS.map((item) => (
            <Choice
              key={item}
              type="checkbox"
              testId={`tour-watch-${item}`}
              checked={answers.watch.includes(item)}
              title={tx(`watch.${item}.title`)}
              detail={tx(`watch.${item}.detail`)}
              onChange={() => {
                const watch = answers.watch.includes(item) ? answers.watch.filter((w) => w !== item) : [...answers.watch, item];
                setAnswers({ ...answers, watch: WATCH_ITEMS.filter((w) => watch.includes(w)) });
                setAccepted(null);
              }}
            />
          ))}
        </div>
      </>
    );
  } else if (step === "suggestions") {
    body = (
      <>
        <Header eyebrow={tx("suggestions.eyebrow")} title={tx("suggestions.title")} lead={tx("suggestions.lead")} />
        <div className="tour-choices" role="group" aria-label={tx("suggestions.title")}>
          {offered.map((id) => (
            <Choice
              key={id}
              type="checkbox"
              testId={`tour-suggestion-${id}`}
              checked={chosen.includes(id)}
              title={tx(`suggestion.${id}.title`)}
              detail={tx(`suggestion.${id}.detail`)}
              onChange={() => toggleSuggestion(id)}
            />
          ))}
        </div>
      </>
    );
  } else if (step === "done") {
    body = (
      <>
        <Header eyebrow={tx("done.eyebrow")} title={tx("done.title")} lead={tx("done.lead")} />
        <dl className="tour-keys">
          {(["search", "chat", "quick", "areas"] as const).map((key) => (
            <div key={key} className="tour-keys__row">
              <dt>
                <kbd>{tx(`done.${key}.keys`)}</kbd>
              </dt>
              <dd>{tx(`done.${key}.text`)}</dd>
            </div>
          ))}
        </dl>
        {failed.length > 0 && (
          <p className="tour__warn" role="status" data-testid="tour-failed">
            {tx("done.didntTake")}
          </p>
        )}
        <p className="tour__text">{tx("done.livesInSettings")}</p>
      </>
    );
  } else {
    body = <Stop stop={step} />;
  }

  const primary =
    step === "suggestions" ? (applying ? tx("settingUp") : tx("applyAndFinish")) : step === "done" ? tx("openZintra") : tx("next");

  return (
    <Dialog label={tx("label")} onClose={skip} closesOnScrim={false} className="tour" data-testid="tour" data-step={step}>
      <div className="tour__body" data-region data-arrows="vertical">
        {body}
      </div>
      <footer className="tour__footer" data-region>
        <div className="tour__dots">
          {STEPS.map((_, i) => (
            <span
              key={i}
              className={classNames("tour__dot", i === index && "is-current")}
              aria-label={i === index ? tx("stepOf", { i: i + 1, n: STEPS.length }) : undefined}
              role={i === index ? "img" : undefined}
            />
          ))}
        </div>
        <div className="tour__buttons" data-arrows="horizontal">
          {step !== "done" && (
            <button type="button" className="button button--ghost" onClick={skip} data-testid="tour-skip">
              {tx("skip")}
            </button>
          )}
          {index > 0 && step !== "done" && (
            <button type="button" className="button button--ghost" onClick={() => setIndex(index - 1)} data-testid="tour-back">
              {tx("back")}
            </button>
          )}
          {/* The footer's current item, so that F6 from the choices lands on it. */}
          <button
            type="button"
            ref={primaryRef}
            className="button button--primary tour__primary is-active"
            disabled={applying}
            onClick={next}
            data-testid="tour-next"
          >
            {primary}
          </button>
        </div>
      </footer>
    </Dialog>
  );
}
