// How callouts, toggles, code blocks, images and files look and behave in an
// open note.
import { NodeViewContent, NodeViewWrapper, ReactNodeViewRenderer, type NodeViewProps } from "@tiptap/react";
import CodeBlock from "@tiptap/extension-code-block";
import { useEffect, useRef, useState } from "react";
import { t } from "../../appearance/i18n";
import { saveAttachmentAs } from "../../bridge/commands";
import { Dialog } from "../../widgets/Dialog";
import { attachmentIdOfSrc, isAttachmentSrc, isLocalImageSrc } from "../attachments/attachmentSources";
import { attachmentObjectUrl } from "../attachments/attachmentCache";
import { extensionOf, formatBytes, pickFile } from "../attachments/attachmentFiles";
import { readLocalImage } from "../attachments/imageStore";
import { CODE_LANGUAGES } from "../blocks/blockTypes";
import { newId } from "../noteRecord";
import { settleImage } from "./fileInsertion";
import { Callout, CALLOUT_EMOJIS, FileNode, NoteImage, Toggle } from "./noteNodes";
import { Field } from "../../widgets/forms";

function CalloutView({ node, updateAttributes, editor }: NodeViewProps) {
  const [palette, setPalette] = useState(false);
  return (
    <NodeViewWrapper className="note-callout" data-type="callout">
      <div className="note-callout__icon" contentEditable={false}>
        <button
          type="button"
          aria-label={t("notes:blocks.changeCalloutIcon")}
          disabled={!editor.isEditable}
          aria-expanded={palette}
          onClick={() => setPalette((open) => !open)}
        >
          {node.attrs.emoji}
        </button>
        {palette && (
          <div className="note-callout__palette" role="menu" data-arrows="horizontal">
            {CALLOUT_EMOJIS.map((emoji) => (
              <button
                key={emoji}
                type="button"
                role="menuitem"
                onClick={() => {
                  updateAttributes({ emoji });
                  setPalette(false);
                }}
              >
                {emoji}
              </button>
            ))}
          </div>
        )}
      </div>
      <NodeViewContent className="note-callout__content" />
    </NodeViewWrapper>
  );
}

function ToggleView({ node, updateAttributes, editor }: NodeViewProps) {
  const open = node.attrs.open !== false;
  return (
    <NodeViewWrapper className="note-toggle" data-type="toggle" data-open={open ? "true" : "false"}>
      <div className="note-toggle__head" contentEditable={false}>
        <button
          type="button"
          className="note-toggle__chevron"
          aria-label={open ? t("notes:notessidebar.collapse") : t("notes:notessidebar.expand")}
          aria-expanded={open}
          onClick={() => updateAttributes({ open: !open })}
        >
          {open ? "▾" : "▸"}
        </button>
        <input
          className="note-toggle__summary"
          value={node.attrs.summary ?? ""}
          placeholder={t("notes:blocks.toggleTitle")}
          disabled={!editor.isEditable}
          onChange={(event) => updateAttributes({ summary: event.target.value })}
        />
      </div>
      <NodeViewContent className="note-toggle__content" hidden={!open} />
    </NodeViewWrapper>
  );
}

function CodeBlockView({ node, updateAttributes, editor }: NodeViewProps) {
  const language = String(node.attrs.language ?? "");
  const known = CODE_LANGUAGES.some(([value]) => value === language);
  return (
    <NodeViewWrapper className="note-code">
      <select
        className="note-code__language"
        contentEditable={false}
        aria-label={t("notes:blocks.language")}
        value={language}
        disabled={!editor.isEditable}
        onChange={(event) => updateAttributes({ language: event.target.value || null })}
      >
        {!known && <option value={language}>{language}</option>}
        {CODE_LANGUAGES.map(([value, label]) => (
          <option key={value} value={value}>
            {value === "" ? t("notes:blocks.plainText") : label}
          </option>
        ))}
      </select>
      <pre>
        <NodeViewContent as="code" />
      </pre>
    </NodeViewWrapper>
  );
}

type Resolved = { state: "loading" } | { state: "shown"; url: string; local: boolean } | { state: "missing"; text: string };

function useImageAddress(src: string): Resolved {
  const [resolved, setResolved] = useState<Resolved>({ state: "loading" });
  useEffect(() => {
    let live = true;
    const set = (value: Resolved) => live && setResolved(value);
    if (isAttachmentSrc(src)) {
      set({ state: "loading" });
      attachmentObjectUrl(attachmentIdOfSrc(src)).then(
        (url) => set({ state: "shown", url, local: false }),
        () => set({ state: "missing", text: t("notes:attachments.downloadFailed") }),
      );
    } else if (isLocalImageSrc(src)) {
      set({ state: "loading" });
      readLocalImage(src).then(
        (url) => set(url ? { state: "shown", url, local: true } : { state: "missing", text: t("notes:attachments.notOnDevice") }),
        () => set({ state: "missing", text: t("notes:attachments.notOnDevice") }),
      );
    } else {
      set({ state: "shown", url: src, local: false });
    }
    return () => {
      live = false;
    };
  }, [src]);
  return resolved;
}

function AddImageDialog({ onClose, onAddress, onFile }: { onClose(): void; onAddress(url: string): void; onFile(file: File): void }) {
  const [url, setUrl] = useState("");
  return (
    <Dialog label={t("notes:attachments.addImageTitle")} onClose={onClose} className="note-image-dialog">
      <h2 className="confirm-dialog__title">{t("notes:attachments.addImageTitle")}</h2>
      <Field label={t("notes:attachments.imageUrl")}>
        <input
          className="input"
          value={url}
          autoFocus
          onChange={(event) => setUrl(event.target.value)}
          onKeyDown={(event) => event.key === "Enter" && url.trim() && onAddress(url.trim())}
        />
      </Field>
      <div className="confirm-dialog__actions" data-arrows="horizontal">
        <button type="button" className="button button--ghost" onClick={() => pickFile("image/*", onFile)}>
          {t("notes:attachments.chooseFile")}
        </button>
        <button type="button" className="button button--ghost" onClick={onClose}>
          {t("notes:attachments.cancel")}
        </button>
        <button type="button" className="button button--primary" disabled={!url.trim()} onClick={() => onAddress(url.trim())}>
          {t("notes:attachments.add")}
        </button>
      </div>
    </Dialog>
  );
}

function ShownImage({ node, updateAttributes, editor, url, local }: NodeViewProps & { url: string; local: boolean }) {
  const frame = useRef<HTMLDivElement>(null);
  const width = typeof node.attrs.width === "number" ? node.attrs.width : undefined;
  const startResize = (event: React.PointerEvent) => {
    const image = frame.current?.querySelector("img");
    if (!image) return;
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = image.getBoundingClientRect().width;
    const available = frame.current?.parentElement?.getBoundingClientRect().width ?? startWidth;
    const move = (moveEvent: PointerEvent) =>
      updateAttributes({ width: Math.round(Math.min(available, Math.max(80, startWidth + moveEvent.clientX - startX))) });
    const stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", stop);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", stop);
  };
  return (
    <div className="note-image__frame" ref={frame}>
      <img
        src={url}
        alt={node.attrs.alt ?? ""}
        title={node.attrs.title ?? undefined}
        style={width ? { width } : undefined}
        draggable={false}
      />
      {editor.isEditable && (
        <span
          className="note-image__grip"
          role="separator"
          aria-label={t("notes:attachments.resize")}
          title={t("notes:attachments.resize")}
          onPointerDown={startResize}
          onDoubleClick={() => updateAttributes({ width: null })}
        />
      )}
      {local && <div className="note-image__caption">{t("notes:attachments.savedOnDevice")}</div>}
    </div>
  );
}

function ResolvedImage(props: NodeViewProps) {
  const resolved = useImageAddress(String(props.node.attrs.src));
  if (resolved.state === "loading") return <div className="note-image__status">{t("notes:attachments.loadingImage")}</div>;
  if (resolved.state === "missing")
    return (
      <div className="note-image__status" data-missing>
        {resolved.text}
      </div>
    );
  return <ShownImage {...props} url={resolved.url} local={resolved.local} />;
}

function ImageView(props: NodeViewProps) {
  const { node, updateAttributes, editor } = props;
  const [adding, setAdding] = useState(false);
  const src = node.attrs.src ? String(node.attrs.src) : "";
  let body;
  if (!src && node.attrs.uploadToken) {
    body = (
      <div className="note-image__status" data-uploading>
        {t("notes:attachments.uploading", { name: node.attrs.alt || "image" })}
      </div>
    );
  } else if (!src) {
    body = (
      <button type="button" className="note-image__add" disabled={!editor.isEditable} onClick={() => setAdding(true)}>
        <strong>{t("notes:attachments.addImage")}</strong>
        <span>{t("notes:attachments.addImageHint")}</span>
      </button>
    );
  } else {
    body = <ResolvedImage {...props} />;
  }
  return (
    <NodeViewWrapper className="note-image" data-drag-handle>
      <div contentEditable={false}>{body}</div>
      {adding && (
        <AddImageDialog
          onClose={() => setAdding(false)}
          onAddress={(url) => {
            setAdding(false);
            updateAttributes({ src: url });
          }}
          onFile={(file) => {
            setAdding(false);
            const token = newId("up-");
            updateAttributes({ alt: file.name, uploadToken: token });
            void settleImage(editor, token, file);
          }}
        />
      )}
    </NodeViewWrapper>
  );
}

function FileView({ node, editor, deleteNode }: NodeViewProps) {
  const [opening, setOpening] = useState<"idle" | "opening" | "failed">("idle");
  const { attachmentId, name, sizeBytes, uploadToken, error } = node.attrs as Record<string, string | number | null>;
  const label = String(name || "") || t("notes:attachments.attachment");
  const extension = extensionOf(String(name ?? "")).toUpperCase() || t("common:fileBadge");
  const status = error
    ? String(error)
    : uploadToken
      ? t("notes:attachments.uploadingShort")
      : opening === "failed"
        ? t("notes:attachments.openFailed")
        : opening === "opening"
          ? t("notes:attachments.opening")
          : Number(sizeBytes) > 0
            ? `${extension} · ${formatBytes(Number(sizeBytes))}`
            : extension;
  const danger = !!error || opening === "failed";
  const open = () => {
    if (!attachmentId || opening === "opening") return;
    setOpening("opening");
    saveAttachmentAs(String(attachmentId), String(name || "") || "attachment").then(
      () => setOpening("idle"),
      () => setOpening("failed"),
    );
  };
  return (
    <NodeViewWrapper className="note-file" data-type="file">
      <div className="note-file__row" contentEditable={false}>
        <button type="button" className="note-file__open" onClick={open} disabled={!attachmentId}>
          <span className="note-file__icon" aria-hidden="true">
            ▤
          </span>
          <span className="note-file__text">
            <span className="note-file__name">{label}</span>
            <span className={danger ? "note-file__status is-danger" : "note-file__status"}>{status}</span>
          </span>
        </button>
        {danger && editor.isEditable && (
          <button type="button" className="button button--ghost button--sm" onClick={deleteNode}>
            {t("notes:attachments.remove")}
          </button>
        )}
      </div>
    </NodeViewWrapper>
  );
}

/** The node types with their views, replacing the plain ones of the same name. */
export const NODE_VIEW_EXTENSIONS = [
  Callout.extend({ addNodeView: () => ReactNodeViewRenderer(CalloutView) }),
  Toggle.extend({ addNodeView: () => ReactNodeViewRenderer(ToggleView) }),
  CodeBlock.extend({ addNodeView: () => ReactNodeViewRenderer(CodeBlockView) }),
  NoteImage.extend({ addNodeView: () => ReactNodeViewRenderer(ImageView) }),
  FileNode.extend({ addNodeView: () => ReactNodeViewRenderer(FileView) }),
];
