// Storage cells: one small preference per key in the web view's storage.
// Reads never throw and fall back to the default; writes ignore storage errors.

export interface CellSpec<T> {
  key: string;
  defaultValue: T;
  /** Text to value, or null when the text is not acceptable. */
  parse?: (text: string) => T | null;
  serialize?: (value: T) => string;
  /** Session storage instead of local storage. */
  session?: boolean;
}

export interface StorageCell<T> {
  readonly key: string;
  read(): T;
  write(value: T): void;
  remove(): void;
  /** True when the key is present in storage. */
  exists(): boolean;
}

function storageOf(session: boolean | undefined): Storage | null {
  try {
    return session ? window.sessionStorage : window.localStorage;
  } catch {
    return null;
  }
}

export function createCell<T>(spec: CellSpec<T>): StorageCell<T> {
  const parse = spec.parse ?? ((text: string) => text as unknown as T);
  const serialize = spec.serialize ?? ((value: T) => String(value));
  const rawRead = (): string | null => {
    try {
      return storageOf(spec.session)?.getItem(spec.key) ?? null;
    } catch {
      return null;
    }
  };
  return {
    key: spec.key,
    read() {
      const text = rawRead();
      if (text === null) return spec.defaultValue;
      try {
        const value = parse(text);
        return value === null ? spec.defaultValue : value;
      } catch {
        return spec.defaultValue;
      }
    },
    write(value) {
      try {
        storageOf(spec.session)?.setItem(spec.key, serialize(value));
      } catch {
        // Quota or access errors: the preference simply is not kept.
      }
    },
    remove() {
      try {
        storageOf(spec.session)?.removeItem(spec.key);
      } catch {
        // Nothing to undo.
      }
    },
    exists() {
      return rawRead() !== null;
    },
  };
}

/** The value when it is one of the listed texts, else null. */
export function memberOf<T extends string>(values: readonly T[]): (text: string) => T | null {
  return (text) => ((values as readonly string[]).includes(text) ? (text as T) : null);
}

/** The text as a finite number within [min, max], else null. */
export function numberInRange(min: number, max: number): (text: string) => number | null {
  return (text) => {
    if (text.trim() === "") return null;
    const value = Number(text);
    return Number.isFinite(value) && value >= min && value <= max ? value : null;
  };
}

/** Parsed JSON accepted by the optional guard, else null. */
export function guardedJson<T>(guard?: (value: unknown) => value is T): (text: string) => T | null {
  return (text) => {
    try {
      const value: unknown = JSON.parse(text);
      if (guard && !guard(value)) return null;
      return value as T;
    } catch {
      return null;
    }
  };
}

/** "true" is true; anything else is false. */
export const parseFlag = (text: string): boolean => text === "true";

export function isStringList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === "string");
}
