// The avatars of the other people in a shared note.
import { useEffect, useState } from "react";
import type { NoteCollabProvider } from "./noteCollabProvider";
import { readPresence, type PresenceUser } from "./presence";

const SHOWN = 4;

function othersOf(provider: NoteCollabProvider): PresenceUser[] {
  const users: PresenceUser[] = [];
  provider.awareness.getStates().forEach((state, client) => {
    const user = readPresence(state?.user);
    if (client !== provider.doc.clientID && user) users.push(user);
  });
  return users;
}

export function CollabPresence({ provider }: { provider: NoteCollabProvider }) {
  const [others, setOthers] = useState(() => othersOf(provider));
  useEffect(() => {
    const update = () => setOthers(othersOf(provider));
    provider.awareness.on("change", update);
    update();
    return () => provider.awareness.off("change", update);
  }, [provider]);
  if (others.length === 0) return null;
  return (
    <div className="collab-presence" data-testid="collab-presence">
      {others.slice(0, SHOWN).map((user, i) => (
        <span key={i} className="collab-presence__avatar" style={{ borderColor: user.color }} title={user.name}>
          {(user.name.trim().charAt(0) || "?").toUpperCase()}
        </span>
      ))}
      {others.length > SHOWN && <span className="collab-presence__avatar collab-presence__more">+{others.length - SHOWN}</span>}
    </div>
  );
}
