// The message log of one connection. It lives beside the store, not in it:
// a server may send ten thousand messages a second, and each batch is
// appended in place and announced once, never copied. A search keeps its
// matches and scans only what arrived since.
import { entryText, type SocketEntry } from "../../model/websocket";

/** The most messages a log keeps; older ones go first. */
export const LOG_LIMIT = 200_000;

export class SocketLog {
  private entries: SocketEntry[] = [];
  /** Messages dropped off the front, so row numbers stay those of the whole connection. */
  private droppedCount = 0;
  private version = 0;
  private readonly listeners = new Set<() => void>();
  private search = { text: "", scanned: 0, matches: [] as number[] };

  constructor(private readonly limit = LOG_LIMIT) {}

  /** Changes with every append or clear; the views subscribe to it. */
  get revision(): number {
    return this.version;
  }
  get size(): number {
    return this.entries.length;
  }
  get dropped(): number {
    return this.droppedCount;
  }
  /** Every message seen, those dropped included. */
  get total(): number {
    return this.droppedCount + this.entries.length;
  }
  at(index: number): SocketEntry | undefined {
    return this.entries[index];
  }

  append(batch: readonly SocketEntry[]): void {
    if (batch.length === 0) return;
    for (const entry of batch) this.entries.push(entry);
    const over = this.entries.length - this.limit;
    if (over > 0) {
      this.entries.splice(0, over);
      this.droppedCount += over;
      this.search = { ...this.search, scanned: 0, matches: [] };
    }
    this.changed();
  }

  clear(): void {
    this.droppedCount += this.entries.length;
    this.entries = [];
    this.search = { ...this.search, scanned: 0, matches: [] };
    this.changed();
  }

  /** The indexes of the messages whose text holds `text` (letter case ignored); all of them for "". */
  matching(text: string): readonly number[] | null {
    if (text === "") return null;
    const wanted = text.toLowerCase();
    if (this.search.text !== wanted) this.search = { text: wanted, scanned: 0, matches: [] };
    const { matches } = this.search;
    for (let index = this.search.scanned; index < this.entries.length; index += 1) {
      const entry = this.entries[index];
      if (entry && entryText(entry).toLowerCase().includes(wanted)) matches.push(index);
    }
    this.search.scanned = this.entries.length;
    return matches;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }
}
