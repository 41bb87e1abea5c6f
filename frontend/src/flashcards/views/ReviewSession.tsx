// One study or practice run: flip, grade with the buttons or the keys 1 to 4,
// cards graded again come back at the end, each graded card is saved at once.
import { useEffect, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { CardSide } from "../editor/CardSide";
import { GRADES, type Card, type Grade } from "../flashcardRecords";
import { agoLabel, intervalLabel, previewIntervals, reviewCard, type SchedulerConfig } from "../scheduler";

interface Props {
  queue: Card[];
  practice: boolean;
  now: number;
  configOf(card: Card): SchedulerConfig;
  deckName(deckId: string): string;
  persist(card: Card): void;
  onEnd(): void;
  onEdit(card: Card): void;
  /** The latest copy of a card, so an edit made during the session is what gets graded. */
  current(card: Card): Card;
}

export function isEditableTarget(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  if (!element || !element.tagName) return false;
  return ["INPUT", "TEXTAREA", "SELECT"].includes(element.tagName) || element.isContentEditable;
}

export function ReviewSession({ queue, practice, now, configOf, deckName, persist, onEnd, onEdit, current }: Props) {
  const [working, setWorking] = useState<Card[]>(() => [...queue]);
  const [graded, setGraded] = useState(0);
  const [flipped, setFlipped] = useState(false);
  const shownAt = useRef(Date.now());
  const total = queue.length;
  const head = working[0] ? current(working[0]) : undefined;

  useEffect(() => {
    shownAt.current = Date.now();
  }, [head?.id, graded]);

  const grade = (value: Grade) => {
    if (!head) return;
    const at = Date.now();
    const next = practice ? head : reviewCard(head, value, at, configOf(head), at - shownAt.current);
    if (!practice) persist(next);
    setWorking((list) => [...list.slice(1), ...(value === "again" ? [next] : [])]);
    setGraded((count) => count + 1);
    setFlipped(false);
  };

  const section = useRef<HTMLElement>(null);
  const state = useRef({ grade, flipped, head });
  state.current = { grade, flipped, head };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      // Keys belong to the session only while it is on screen and nothing sits over it.
      const shown = !!section.current && !section.current.closest("[hidden]");
      if (!shown || isEditableTarget(event.target) || event.defaultPrevented || document.querySelector(".scrim")) return;
      const { head: card, flipped: isFlipped, grade: gradeWith } = state.current;
      if (event.key === "Escape") {
        event.preventDefault();
        onEnd();
      } else if (!card) return;
      else if (event.key === "e" || event.key === "E") {
        event.preventDefault();
        onEdit(card);
      } else if (event.key === " ") {
        event.preventDefault();
        setFlipped((value) => !value);
      } else if (["1", "2", "3", "4"].includes(event.key)) {
        event.preventDefault();
        if (!isFlipped) setFlipped(true);
        else gradeWith(GRADES[Number(event.key) - 1]);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onEnd, onEdit]);

  if (!head) {
    return (
      <section ref={section} className="review review--done" data-testid="review-done">
        <h2 className="review__done">
          {t(practice ? "flashcards:session.donePractised" : "flashcards:session.doneReviewed", { count: graded })}
        </h2>
        <p>{t(practice ? "flashcards:session.notRescheduled" : "flashcards:session.settled")}</p>
        <button type="button" className="button button--primary" autoFocus onClick={onEnd}>
          {t("flashcards:session.back")}
        </button>
      </section>
    );
  }

  const previews = practice ? null : previewIntervals(head, Date.now(), configOf(head));
  const deck = deckName(head.deckId).toUpperCase();
  const seen = head.history?.length ?? 0;
  return (
    <section ref={section} className="review" data-testid="review">
      <div className="review__progress">
        <div className="review__bar">
          <span style={{ width: `${Math.min(100, total ? (graded / total) * 100 : 0)}%` }} />
        </div>
        <span className="review__count" data-testid="review-count">
          {t("flashcards:session.progress", { n: Math.min(graded + 1, total), total })}
        </span>
        {practice && <span className="review__pill">{t("flashcards:session.practicePill")}</span>}
        <button type="button" className="button button--ghost" onClick={onEnd}>
          {t("flashcards:session.end")}
        </button>
      </div>
      <div
        key={`${head.id}-${graded}`}
        className={`review__card${flipped ? " is-flipped" : ""}`}
        role="button"
        tabIndex={0}
        aria-label={t("flashcards:session.card")}
        data-testid="review-card"
        onClick={() => setFlipped((value) => !value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            setFlipped((value) => !value);
          }
        }}
      >
        <div className="review__corner">
          {flipped ? (
            <>
              <span>{t("flashcards:session.answer")}</span>
              <span>{deck}</span>
            </>
          ) : (
            <>
              <span>{deck}</span>
              <span>
                {t("flashcards:session.seen", { count: seen })}
                {head.lastReviewedAt !== undefined && t("flashcards:session.last", { ago: agoLabel(head.lastReviewedAt, now) })}
              </span>
            </>
          )}
        </div>
        <CardSide html={flipped ? head.back : head.front} className="review__side" />
      </div>
      <p className="review__hint">{t(flipped ? "flashcards:session.howWell" : "flashcards:session.flipHint")}</p>
      {flipped && (
        <div className="review__grades" data-arrows="horizontal">
          {GRADES.map((value, index) => (
            <button
              key={value}
              type="button"
              className={`grade-button grade-button--${value}`}
              data-testid={`grade-${value}`}
              onClick={() => grade(value)}
            >
              <span className="grade-button__key">{index + 1}</span>
              <span>{t(`flashcards:session.grade.${value}`)}</span>
              {previews && <span className="grade-button__interval">{intervalLabel(previews[value])}</span>}
            </button>
          ))}
        </div>
      )}
      <p className="review__keys">
        <span>{t("flashcards:session.keysGrade")}</span>
        <span>·</span>
        <span>{t("flashcards:session.keysFlip")}</span>
        <span>·</span>
        <span>{t("flashcards:session.keysEdit")}</span>
      </p>
    </section>
  );
}
