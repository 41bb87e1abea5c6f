// The files a user message carried: images as tiles that open a full-window
// viewer, documents as chips that save the file under its name.
import { useEffect, useState } from "react";
import { t } from "../../appearance/i18n";
import { logFailure, saveAttachmentAs } from "../../bridge/commands";
import { attachmentObjectUrl } from "../../notes/attachments/attachmentCache";
import { Dialog } from "../../widgets/Dialog";
import type { TurnAttachment } from "../engine/turnTypes";

type Loaded = { state: "loading" } | { state: "ready"; url: string } | { state: "failed" };

function useAttachmentUrl(id: string): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  useEffect(() => {
    let current = true;
    attachmentObjectUrl(id).then(
      (url) => current && setLoaded({ state: "ready", url }),
      () => current && setLoaded({ state: "failed" }),
    );
    return () => {
      current = false;
    };
  }, [id]);
  return loaded;
}

function ImageViewer({ name, url, onClose }: { name: string; url: string; onClose(): void }) {
  return (
    <Dialog label={name} onClose={onClose} className="chat-viewer">
      <img src={url} alt={name} />
    </Dialog>
  );
}

function ImageTile({ attachment }: { attachment: TurnAttachment }) {
  const loaded = useAttachmentUrl(attachment.id);
  const [open, setOpen] = useState(false);
  if (loaded.state === "failed") return <span className="chat-chip chat-chip--attachment">{attachment.name}</span>;
  return (
    <>
      <button
        type="button"
        className="chat-tile"
        aria-label={t("chat:attachments.open", { name: attachment.name })}
        disabled={loaded.state !== "ready"}
        onClick={() => setOpen(true)}
      >
        {loaded.state === "ready" && <img src={loaded.url} alt="" />}
      </button>
      {open && loaded.state === "ready" && <ImageViewer name={attachment.name} url={loaded.url} onClose={() => setOpen(false)} />}
    </>
  );
}

function DocumentChip({ attachment }: { attachment: TurnAttachment }) {
  const [failed, setFailed] = useState(false);
  return (
    <button
      type="button"
      className={failed ? "chat-chip chat-chip--attachment chat-chip--failed" : "chat-chip chat-chip--attachment"}
      onClick={() => {
        const saving = saveAttachmentAs(attachment.id, attachment.name);
        saving.catch(() => setFailed(true));
        logFailure(saving, "save chat attachment");
      }}
    >
      {attachment.name}
    </button>
  );
}

export function AttachmentTiles({ attachments }: { attachments: TurnAttachment[] }) {
  return (
    <>
      {attachments.map((attachment) =>
        attachment.kind === "image" ? (
          <ImageTile key={attachment.id} attachment={attachment} />
        ) : (
          <DocumentChip key={attachment.id} attachment={attachment} />
        ),
      )}
    </>
  );
}
