// A stand-in for the native side in unit tests: records what the page posts,
// answers commands from a table, and relays emitted events like the shell does.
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
          fake.posted.push(message);
          queueMicrotask(() => {
            const bridge = window.__zintraBridge!;
            if (message.kind === "emit") {
              const target = message.target as string | null;
              if (target === null || target === label) bridge.event(message.event as string, message.payload);
              return;
            }
            const handler = fake.handlers[message.cmd as string];
            if (!handler) return bridge.settle(message.id as number, false, `Command ${message.cmd} not found`);
            try {
              const result = handler((message.args ?? {}) as Record<string, unknown>);
              Promise.resolve(result).then(
                (value) => bridge.settle(message.id as number, true, value ?? null),
                (error) => bridge.settle(message.id as number, false, String(error)),
              );
            } catch (error) {
              bridge.settle(message.id as number, false, String(error));
            }
          });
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
