// What an approved command prints while it runs, as the native side passes it
// on under the command's approval id.
import { useEffect, useState } from "react";
import { listen } from "../../bridge/commands";

/** The text printed so far by the command running under `id`; empty while none runs. */
export function useStreamedOutput(id: string | null): string {
  const [text, setText] = useState("");
  useEffect(() => {
    setText("");
    if (!id) return;
    let stop: (() => void) | null = null;
    let ended = false;
    void listen("zintra://agent-command-output", (event) => {
      if (event.id === id) setText((before) => before + event.text);
    }).then((unlisten) => {
      if (ended) unlisten();
      else stop = unlisten;
    });
    return () => {
      ended = true;
      stop?.();
    };
  }, [id]);
  return text;
}
