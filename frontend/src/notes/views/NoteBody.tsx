// The note's editor under its title: local blocks, or the shared document of
// a note edited together, and a page area that hands presses and dropped
// files on to the editor.
import { forwardRef, useEffect, useMemo, useState } from "react";
import { t } from "../../appearance/i18n";
import { invoke } from "../../bridge/commands";
import { blocksFromNote } from "../blocks/blockDocument";
import { presenceUser, type PresenceUser } from "../collab/presence";
import type { NoteCollabProvider } from "../collab/noteCollabProvider";
import { BlockEditor, type BlockEditorHandle, type LinkTarget } from "../editor/BlockEditor";
import type { OutlineEntry } from "../editor/headingOutline";
import { NOTE_SCHEMA_VERSION, type Note } from "../noteRecord";

interface Props {
  note: Note;
  linkTargets: LinkTarget[];
  editable: boolean;
  provider: NoteCollabProvider | null;
  collaborative: boolean;
  autoFocus: boolean;
  onUpdate(patch: Partial<Note>): void;
  onOutlineChange(outline: OutlineEntry[]): void;
  onExternalChange(changed: number): void;
}

/** The signed-in user as others see them; null until the account answered. */
function useAccountPresence(enabled: boolean): PresenceUser | null {
  const [user, setUser] = useState<PresenceUser | null>(null);
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    invoke("backend_me").then(
      (me) => live && setUser(presenceUser((me?.user ?? null) as { displayName?: unknown; email?: unknown } | null)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [enabled]);
  return user;
}

/** Whether the backend has answered this note's connection once. */
function useFirstSync(provider: NoteCollabProvider | null): boolean {
  const [synced, setSynced] = useState(() => provider?.synced ?? false);
  useEffect(() => {
    if (!provider) return;
    setSynced(provider.synced);
    return provider.onSynced(() => setSynced(true));
  }, [provider]);
  return synced;
}

export const NoteBody = forwardRef<BlockEditorHandle, Props>(function NoteBody(
  { note, linkTargets, editable, provider, collaborative, autoFocus, onUpdate, onOutlineChange, onExternalChange },
  ref,
) {
  const user = useAccountPresence(collaborative);
  const synced = useFirstSync(provider);
  const blocks = useMemo(() => blocksFromNote(note), [note.id, note.blocks, note.body, note.schemaVersion]); // eslint-disable-line react-hooks/exhaustive-deps
  const noteRef = useMemo(() => ({ id: note.id, title: note.title }), [note.id, note.title]);
  // Until live editing is connected, the stored note shows read-only: nothing is
  // written into a shared document whose content is not known yet.
  if (collaborative && (!provider || !user || !synced))
    return (
      <>
        <div className="note-page__connecting">{t("notes:noteeditor.connecting")}</div>
        <BlockEditor key={`${note.id}:waiting`} blocks={blocks} notes={linkTargets} editable={false} onChange={() => {}} />
      </>
    );
  return (
    <BlockEditor
      ref={ref}
      key={collaborative ? `${note.id}:collab` : note.id}
      blocks={blocks}
      notes={linkTargets}
      noteRef={noteRef}
      editable={editable}
      autoFocus={autoFocus}
      collab={collaborative && provider && user ? { provider, user } : undefined}
      onChange={(next, body) => onUpdate({ blocks: next, body, schemaVersion: NOTE_SCHEMA_VERSION })}
      onOutlineChange={onOutlineChange}
      onExternalChange={({ changed }) => onExternalChange(changed)}
    />
  );
});
