// A stand-in for the native side in unit tests: records what the page posts,
// answers commands from a table, and relays emitted events like the shell does.
// A list the page asks with the version it keeps is answered as a list that gives
// none (the records alone; the page then keeps nothing); the version is not shown
// to the table.
type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeNative {
  posted: Array<Record<string, unknown>>;
  handlers: Record<string, Handler>;
  /** Delivers a native event to this window. */
  event(name: string, payload: unknown): void;
  invocations(cmd: string): Array<Record<string, unknown>>;
}

export function installFakeNative(label = "main"): FakeNative {
  const fake: FakeNative = {
    posted: [],
    handlers: {},
    event(name, payload) {
      window.__zintraBridge!.event(name, payload);
    },
    invocations(cmd) {
      return fake.posted.filter((m) => m.kind === "invoke" && m.cmd === cmd).map((m) => m.args as Record<string, unknown>);
    },
  };
  window.__ZINTRA_LABEL__ = label;
  window.webkit = {
    messageHandlers: {
      zintra: {
        postMessage(text: string) {
          const message = JSON.parse(text) as Record<string, unknown>;
          const { unchangedSince, ...args } = (message.args ?? {}) as Record<string, unknown>;
          if (unchangedSince !== undefined) message.args = args;
          fake.posted.push(message);
          return new Promise<unknown>((resolve, reject) =>
            queueMicrotask(() => {
              if (message.kind === "emit") {
                const target = message.target as string | null;
                if (target === null || target === label) window.__zintraBridge!.event(message.event as string, message.payload);
                return resolve(null);
              }
              const handler = fake.handlers[message.cmd as string];
              if (!handler) return reject(new Error(`Command ${message.cmd} not found`));
              try {
                Promise.resolve(handler((message.args ?? {}) as Record<string, unknown>)).then(
                  (value) => resolve(JSON.stringify(value ?? null)),
                  (error) => reject(new Error(String(error))),
                );
              } catch (error) {
                reject(new Error(String(error)));
              }
            }),
          );
        },
      },
    },
  };
  return fake;
}

/** Lets queued microtasks and promise chains run. */
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await Promise.resolve();
}
