// Asking the assistant for card drafts from a topic, questions, pasted material
// or uploaded files, and the list where the drafts are edited before saving.
import { useEffect, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { errorText, invoke } from "../../bridge/commands";
import { friendlyErrorText } from "../../appearance/errorTexts";
import { PillTabs } from "../../widgets/PillTabs";
import type { CardDraft } from "../cardText";
import {
  ACCEPTED_FILES,
  clampCount,
  DEFAULT_COUNT,
  fileSizeText,
  generationRequest,
  MAX_FILE_BYTES,
  MAX_FILES,
  questionLines,
  readGenerationResult,
  type GenerationResult,
  type SourceMode,
} from "../generation";

export interface PanelAction {
  label: string;
  disabled: boolean;
  run(): void;
}

interface Attached {
  id: string;
  name: string;
  size: number;
}

interface Props {
  deck?: { name: string; description: string };
  includeDeck?: boolean;
  submitLabel?: string;
  onResult(result: GenerationResult): void;
  onAction?(action: PanelAction | null): void;
}

const failureText = (error: unknown) => (errorText(error).trim() ? friendlyErrorText(error) : t("flashcards:ai.failed"));

async function base64Of(file: File): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = "";
  for (let index = 0; index < bytes.length; index += 0x8000) binary += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
  return btoa(binary);
}

const MODES: SourceMode[] = ["topic", "questions", "material", "file"];

export function GeneratePanel({ deck, includeDeck = false, submitLabel, onResult, onAction }: Props) {
  const [mode, setMode] = useState<SourceMode>("topic");
  const [texts, setTexts] = useState({ topic: "", questions: "", material: "" });
  const [count, setCount] = useState(DEFAULT_COUNT);
  const [files, setFiles] = useState<Attached[]>([]);
  const [uploading, setUploading] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [fileMessage, setFileMessage] = useState("");
  const picker = useRef<HTMLInputElement>(null);

  const request = generationRequest({ mode, texts, attachmentIds: files.map((file) => file.id), count, deck, includeDeck });
  const questions = questionLines(texts.questions).length;
  const drafting = mode === "questions" ? questions : count;
  const label = busy ? t("flashcards:ai.writing") : (submitLabel ?? t("flashcards:ai.generate"));
  const disabled = busy || !request;

  const submit = async () => {
    if (!request || busy) return;
    setBusy(true);
    setError("");
    try {
      onResult(readGenerationResult(await invoke("ai_generate_flashcards", { request })));
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };
  const submitRef = useRef(submit);
  submitRef.current = submit;

  useEffect(() => {
    onAction?.({ label, disabled, run: () => void submitRef.current() });
  }, [label, disabled, onAction]);
  useEffect(() => () => onAction?.(null), [onAction]);

  const pick = async (list: FileList | null) => {
    const picked = [...(list ?? [])];
    const messages: string[] = [];
    const room = MAX_FILES - files.length;
    if (picked.length > room) messages.push(t("flashcards:ai.tooMany"));
    const taken = picked.slice(0, Math.max(0, room));
    const tooBig = taken.filter((file) => file.size > MAX_FILE_BYTES);
    if (tooBig.length === 1) messages.push(t("flashcards:ai.tooBigOne", { name: tooBig[0].name }));
    if (tooBig.length > 1) messages.push(t("flashcards:ai.tooBigMany", { count: tooBig.length }));
    setUploading(true);
    const added: Attached[] = [];
    for (const file of taken.filter((candidate) => candidate.size <= MAX_FILE_BYTES)) {
      try {
        const reply = (await invoke("attachment_upload", {
          fileName: file.name,
          mime: file.type,
          dataBase64: await base64Of(file),
        })) as Record<string, unknown>;
        added.push({ id: String(reply.id ?? ""), name: file.name, size: file.size });
      } catch (failure) {
        messages.push(failureText(failure));
        break;
      }
    }
    setFiles((current) => [...current, ...added]);
    setUploading(false);
    setFileMessage(messages.join(" "));
  };

  return (
    <div className="generate-panel">
      <PillTabs
        value={mode}
        onChange={setMode}
        ariaLabel={t("flashcards:ai.modes")}
        options={MODES.map((value) => ({ value, label: t(`flashcards:ai.${value}`) }))}
      />
      <p className="generate-panel__help">{t(`flashcards:ai.${mode}Help`)}</p>
      {mode === "file" ? (
        <div className="generate-panel__files">
          <button
            type="button"
            className="button button--ghost"
            disabled={uploading || files.length >= MAX_FILES}
            onClick={() => picker.current?.click()}
          >
            {uploading
              ? t("flashcards:ai.uploading")
              : files.length >= MAX_FILES
                ? t("flashcards:ai.full")
                : files.length === 0
                  ? t("flashcards:ai.choose")
                  : t("flashcards:ai.addAnother")}
          </button>
          <input
            ref={picker}
            type="file"
            multiple
            hidden
            accept={ACCEPTED_FILES}
            onChange={(event) => {
              const list = event.target.files;
              void pick(list).finally(() => (event.target.value = ""));
            }}
          />
          <ul>
            {files.map((file) => (
              <li key={file.id}>
                {file.name} <span className="generate-panel__size">{fileSizeText(file.size)}</span>
                <button
                  type="button"
                  className="chip-remove"
                  aria-label={t("flashcards:ai.removeFile", { name: file.name })}
                  onClick={() => setFiles((list) => list.filter((item) => item !== file))}
                >
                  ×
                </button>
              </li>
            ))}
          </ul>
          {fileMessage && <p role="alert">{fileMessage}</p>}
        </div>
      ) : (
        <textarea
          className="input textarea"
          rows={mode === "topic" ? 3 : 7}
          value={texts[mode]}
          placeholder={t(`flashcards:ai.${mode}Placeholder`)}
          data-testid="ai-text"
          onChange={(event) => setTexts((current) => ({ ...current, [mode]: event.target.value }))}
        />
      )}
      {mode === "questions" ? (
        <p className="generate-panel__count">
          {questions > 0 ? t("flashcards:ai.perQuestion", { count: questions }) : t("flashcards:ai.oneQuestionPerLine")}
        </p>
      ) : (
        <label className="field generate-panel__count">
          <span className="field__label">{t("flashcards:ai.howMany")}</span>
          <input
            className="input"
            type="number"
            min={1}
            max={50}
            value={count}
            onChange={(event) => setCount(clampCount(event.target.value))}
          />
        </label>
      )}
      {busy && <p className="generate-panel__busy">{t("flashcards:ai.drafting", { count: drafting })}</p>}
      {error && (
        <p className="generate-panel__error" role="alert">
          {error}
        </p>
      )}
      {!onAction && (
        <button type="button" className="button button--primary" disabled={disabled} onClick={() => void submit()}>
          {label}
        </button>
      )}
    </div>
  );
}

interface DraftListProps {
  drafts: CardDraft[];
  onChange(index: number, patch: Partial<Pick<CardDraft, "front" | "back">>): void;
  onRemove(index: number): void;
}

export function DraftList({ drafts, onChange, onRemove }: DraftListProps) {
  if (drafts.length === 0) return <p className="flashcards-empty">{t("flashcards:ai.allRemoved")}</p>;
  return (
    <div className="draft-list">
      <header>
        <strong>{t("flashcards:ai.drafts", { count: drafts.length })}</strong> <span>{t("flashcards:ai.editBefore")}</span>
      </header>
      {drafts.map((draft, index) => (
        <section key={index} className="draft-list__draft" data-testid="draft">
          <div className="draft-list__head">
            <span>{t("flashcards:ai.cardN", { n: index + 1 })}</span>
            <button
              type="button"
              className="chip-remove"
              aria-label={t("flashcards:ai.removeCardN", { n: index + 1 })}
              onClick={() => onRemove(index)}
            >
              ×
            </button>
          </div>
          {(["front", "back"] as const).map((side) => (
            <label key={side} className="field">
              <span className="field__label">{t(`flashcards:ai.${side}`)}</span>
              <textarea
                className={`input textarea${draft[side].trim() === "" ? " is-blank" : ""}`}
                rows={2}
                value={draft[side]}
                onChange={(event) => onChange(index, { [side]: event.target.value })}
              />
            </label>
          ))}
          {(draft.hint || draft.example) && (
            <p className="draft-list__extra">
              {[
                draft.hint && t("flashcards:ai.hint", { text: draft.hint }),
                draft.example && t("flashcards:ai.example", { text: draft.example }),
              ]
                .filter(Boolean)
                .join(" · ")}
            </p>
          )}
        </section>
      ))}
    </div>
  );
}
