// One shared document and its connection per open shared note.
import { useEffect, useState } from "react";
import * as Y from "yjs";
import { NoteCollabProvider } from "./noteCollabProvider";

export function useNoteCollab(noteId: string, enabled: boolean): { doc: Y.Doc; provider: NoteCollabProvider } | null {
  const [pair, setPair] = useState<{ doc: Y.Doc; provider: NoteCollabProvider } | null>(null);
  useEffect(() => {
    if (!enabled) {
      setPair(null);
      return;
    }
    const doc = new Y.Doc();
    const provider = new NoteCollabProvider(noteId, doc);
    setPair({ doc, provider });
    return () => {
      setPair(null);
      provider.destroy();
      doc.destroy();
    };
  }, [noteId, enabled]);
  return pair;
}
