// Debounced saves per record id, with in-flight tracking so the collection
// store knows when the server's copy may safely replace the local one.

export interface SaveQueueOptions<T> {
  save(record: T): Promise<unknown>;
  /** Called when the last queued or in-flight save has settled. */
  onIdle(): void;
}

/** What a set of ids must answer here; a caller may build its set only once asked. */
export type IdLookup = Pick<ReadonlySet<string>, "has">;

export class SaveQueue<T extends { id: string }> {
  private readonly timers = new Map<string, { timer: ReturnType<typeof setTimeout>; record: T }>();
  private readonly inFlight = new Map<string, number>();

  constructor(private readonly options: SaveQueueOptions<T>) {}

  queue(record: T, delay = 500): void {
    this.cancel(record.id);
    const timer = setTimeout(() => {
      this.timers.delete(record.id);
      this.run(record);
    }, delay);
    this.timers.set(record.id, { timer, record });
  }

  flush(record: T): Promise<void> {
    this.cancel(record.id);
    return this.run(record);
  }

  cancel(id: string): void {
    const entry = this.timers.get(id);
    if (!entry) return;
    clearTimeout(entry.timer);
    this.timers.delete(id);
  }

  /** Cancels queued saves of records seen in an earlier list but missing from the latest one. */
  dropMissing(listedIds: IdLookup, seenIds: IdLookup): void {
    for (const id of [...this.timers.keys()]) {
      if (!listedIds.has(id) && seenIds.has(id)) this.cancel(id);
    }
  }

  pending(): boolean {
    return this.timers.size > 0 || this.inFlight.size > 0;
  }

  pendingIds(): Set<string> {
    return new Set([...this.timers.keys(), ...this.inFlight.keys()]);
  }

  /** Counts the promise as an in-flight write of the id until it settles. */
  track(promise: Promise<unknown>, id: string): Promise<void> {
    this.inFlight.set(id, (this.inFlight.get(id) ?? 0) + 1);
    const settle = () => {
      const left = (this.inFlight.get(id) ?? 1) - 1;
      if (left > 0) this.inFlight.set(id, left);
      else this.inFlight.delete(id);
      if (!this.pending()) this.options.onIdle();
    };
    return promise.then(settle, (error) => {
      settle();
      throw error;
    });
  }

  private run(record: T): Promise<void> {
    // The native side keeps a failed change queued for its own retry.
    return this.track(this.options.save(record), record.id).catch(() => {});
  }
}
