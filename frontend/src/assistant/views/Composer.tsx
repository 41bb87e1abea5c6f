// The message box: a draft per conversation with its references, the Mode and
// Commands menus, and send or stop.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import { DOCUMENT_ACCEPT } from "../../notes/attachments/attachmentFiles";
import {
  IMAGE_ACCEPT,
  isUploading,
  uploadedAttachments,
  useComposerAttachments,
  type PendingAttachment,
} from "../attachments/composerAttachments";
import { readChatMode, setArmed, setChatMode, useChatMode, type ChatMode } from "../engine/chatMode";
import type { TurnAttachment } from "../engine/turnTypes";
import { useDraftReferences } from "../references/draftReferences";
import type { ChatReference } from "../references/referenceLines";
import { ComposerMenu } from "./ComposerMenu";

const drafts = new Map<string, string>();

/** The draft text of a conversation (or of a new one), kept while the window lives. */
function useDraftText(draftKey: string): [string, (text: string) => void] {
  const [text, setText] = useState(() => drafts.get(draftKey) ?? "");
  useEffect(() => setText(drafts.get(draftKey) ?? ""), [draftKey]);
  return [
    text,
    (next: string) => {
      drafts.set(draftKey, next);
      setText(next);
    },
  ];
}

/** Computer mode needs the agent terminal; choosing it switches the terminal on. */
function useModeSwitch() {
  const [available, setAvailable] = useState(true);
  const switching = useRef(false);
  useEffect(() => {
    let current = true;
    invoke("agent_terminal_status").catch(() => current && setAvailable(false));
    return () => {
      current = false;
    };
  }, []);
  const choose = async (mode: ChatMode) => {
    if (mode === "chat") return setChatMode("chat");
    if (switching.current || !available) return;
    switching.current = true;
    try {
      let status = await invoke("agent_terminal_status");
      if (!status.enabled) status = await invoke("agent_terminal_set_enabled", { enabled: true });
      if (status.enabled) setChatMode("computer");
    } catch (error) {
      console.warn("[zintra] switch to Computer mode failed:", error);
    } finally {
      switching.current = false;
    }
  };
  return { available, choose };
}

function ModeMenus() {
  const { mode, armed } = useChatMode();
  const { available, choose } = useModeSwitch();
  return (
    <>
      <ComposerMenu<ChatMode>
        label={t("chat:mode.label")}
        shortLabel={t(`chat:mode.${mode}`)}
        value={mode}
        highlighted={mode === "computer"}
        testId="chat-mode"
        options={[
          { value: "chat", label: t("chat:mode.chat"), hint: t("chat:mode.chatHint") },
          {
            value: "computer",
            label: t("chat:mode.computer"),
            hint: available ? t("chat:mode.computerHint") : t("chat:mode.unavailable"),
            disabled: !available,
          },
        ]}
        onChoose={(value) => void choose(value)}
      />
      {mode === "computer" && (
        <ComposerMenu<"ask" | "auto">
          label={t("chat:commands.label")}
          shortLabel={armed ? t("chat:commands.autoShort") : t("chat:commands.ask")}
          value={armed ? "auto" : "ask"}
          testId="chat-commands"
          options={[
            { value: "ask", label: t("chat:commands.ask"), hint: t("chat:commands.askHint") },
            { value: "auto", label: t("chat:commands.auto"), hint: t("chat:commands.autoHint") },
          ]}
          onChoose={(value) => setArmed(value === "auto" && readChatMode().mode === "computer")}
        />
      )}
    </>
  );
}

export function ReferenceChips({ references, onRemove }: { references: ChatReference[]; onRemove(index: number): void }) {
  if (references.length === 0) return null;
  return (
    <div className="chat-composer__chips">
      {references.map((reference, index) => (
        <span key={`${reference.type}:${reference.id}`} className="chat-chip" data-type={reference.type}>
          {reference.label}
          <button
            type="button"
            className="chat-chip__remove"
            aria-label={t("chat:composer.removeReference", { label: reference.label })}
            onClick={() => onRemove(index)}
          >
            ×
          </button>
        </span>
      ))}
    </div>
  );
}

function AttachmentChips({ attachments, onRemove }: { attachments: PendingAttachment[]; onRemove(key: string): void }) {
  if (attachments.length === 0) return null;
  return (
    <div className="chat-composer__chips">
      {attachments.map((attachment) => (
        <span
          key={attachment.key}
          className={attachment.error ? "chat-chip chat-chip--attachment chat-chip--failed" : "chat-chip chat-chip--attachment"}
          data-testid="chat-attachment"
        >
          {isUploading(attachment) ? (
            <span className="chat-chip__spinner" role="status" aria-label={t("chat:attachments.uploading")} />
          ) : attachment.error ? (
            <span className="chat-chip__warning" aria-hidden="true">
              !
            </span>
          ) : attachment.previewUrl ? (
            <img className="chat-chip__thumb" src={attachment.previewUrl} alt="" />
          ) : null}
          {attachment.name}
          <button
            type="button"
            className="chat-chip__remove"
            aria-label={t("chat:attachments.remove", { name: attachment.name })}
            onClick={() => onRemove(attachment.key)}
          >
            ×
          </button>
        </span>
      ))}
    </div>
  );
}

/** Opens the file chooser for several files at once. */
function pickFiles(accept: string, onPick: (files: File[]) => void): void {
  const input = document.createElement("input");
  input.type = "file";
  input.accept = accept;
  input.multiple = true;
  input.addEventListener("change", () => onPick([...(input.files ?? [])]));
  input.click();
}

function AddMenu({ onFiles }: { onFiles(files: File[]): void }) {
  return (
    <ComposerMenu<"image" | "file" | "note" | "task">
      label={t("chat:add.label")}
      shortLabel="+"
      testId="chat-add"
      options={[
        { value: "image", label: t("chat:add.image"), hint: t("chat:add.imageHint") },
        { value: "file", label: t("chat:add.file"), hint: t("chat:add.fileHint") },
        { value: "note", label: t("chat:add.note"), hint: t("chat:add.noteHint") },
        { value: "task", label: t("chat:add.task"), hint: t("chat:add.taskHint") },
      ]}
      onChoose={(value) => {
        if (value === "image") pickFiles(IMAGE_ACCEPT, onFiles);
        else if (value === "file") pickFiles(DOCUMENT_ACCEPT, onFiles);
      }}
    />
  );
}

const MAX_INPUT_HEIGHT_REM = 8;

export function Composer({
  draftKey,
  typing,
  onSend,
  onStop,
}: {
  draftKey: string;
  typing: boolean;
  /** False when the message was not taken (a turn is still starting): the draft stays. */
  onSend(text: string, extra: { references: ChatReference[]; attachments: TurnAttachment[] }): boolean | void;
  onStop(): string;
}) {
  const [draft, setDraft] = useDraftText(draftKey);
  const { references, removeAt, clear } = useDraftReferences(draftKey);
  const files = useComposerAttachments(draftKey);
  const input = useRef<HTMLTextAreaElement>(null);
  const uploading = files.attachments.some(isUploading);
  const uploaded = uploadedAttachments(files.attachments);
  const canSend = (draft.trim() !== "" || uploaded.length > 0) && !uploading && !typing;

  useLayoutEffect(() => {
    const element = input.current;
    if (!element) return;
    element.style.height = "auto";
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    element.style.height = `${Math.min(element.scrollHeight, MAX_INPUT_HEIGHT_REM * rem)}px`;
  }, [draft]);

  const send = () => {
    if (!canSend || onSend(draft, { references, attachments: uploaded }) === false) return;
    setDraft("");
    clear();
    files.clear();
  };
  const stop = () => {
    const text = onStop();
    if (text.trim() !== "") setDraft(text);
    input.current?.focus();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      send();
    }
  };
  return (
    <div className="chat-composer">
      <ReferenceChips references={references} onRemove={removeAt} />
      <AttachmentChips attachments={files.attachments} onRemove={files.remove} />
      {files.notice && <div className="chat-composer__notice">{files.notice}</div>}
      {files.attachments
        .filter((attachment) => attachment.error)
        .map((attachment) => (
          <div key={attachment.key} className="chat-composer__failure" role="alert">
            {attachment.name}: {attachment.error}
          </div>
        ))}
      <textarea
        ref={input}
        className="chat-composer__input"
        data-testid="chat-input"
        rows={1}
        value={draft}
        placeholder={typing ? t("chat:composer.thinking") : t("chat:composer.placeholder")}
        aria-label={t("chat:composer.label")}
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="chat-composer__bar">
        <AddMenu onFiles={files.add} />
        <ModeMenus />
        <span className="chat-composer__spacer" />
        {typing ? (
          <button type="button" className="button chat-composer__stop" data-testid="chat-stop" onClick={stop}>
            {t("chat:composer.stop")}
          </button>
        ) : (
          <button
            type="button"
            className="button button--primary chat-composer__send"
            data-testid="chat-send"
            disabled={!canSend}
            onClick={send}
          >
            {uploading ? t("chat:composer.uploading") : t("chat:composer.send")}
          </button>
        )}
      </div>
    </div>
  );
}
