// The push channel's page side: the core posts {event, id, data} under the id
// of the call it belongs to, and the page listens by that id.
import type { StreamBatch, TransferProgress } from "../model/bridgeRecords";
import type { SocketBatch, SocketOpened } from "../model/websocket";

/** Each event the core posts, by name, with its data. */
export interface NativeEvents {
  /** A send's transfer under way (at most ten a second, only past a megabyte). */
  progress: TransferProgress;
  /** A response as it arrives: an event stream's events, or a slow body's size and text (about every 50 ms). */
  stream: StreamBatch;
  /**
   * One event of a collection run (RunCollection), as the core's runner wrote
   * it: the workbench reads it as its RunEvent (workbench/runRecords.ts).
   */
  run: unknown;
  /** A WebSocket handshake passed. */
  "socket-open": SocketOpened;
  /** Messages in and out of a WebSocket, in order, batched by time. */
  "socket-messages": SocketBatch;
}

export type NativeEvent = { [K in keyof NativeEvents]: { event: K; data: NativeEvents[K] } }[keyof NativeEvents];
export type EventListener = (event: NativeEvent) => void;

interface EventLine {
  event: string;
  id: string;
  data: unknown;
}

function eventOf(text: string): EventLine | null {
  try {
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null) return null;
    const record = value as Record<string, unknown>;
    if (typeof record.event !== "string" || typeof record.id !== "string") return null;
    return { event: record.event, id: record.id, data: record.data };
  } catch {
    return null;
  }
}

/** The listeners by call id; a transport hands it each event's text as it comes. */
export class EventHub {
  private readonly listeners = new Map<string, Set<EventListener>>();

  /** Listens to the events of call `id` until the returned function is called. */
  subscribe(id: string, listener: EventListener): () => void {
    let set = this.listeners.get(id);
    if (!set) {
      set = new Set();
      this.listeners.set(id, set);
    }
    set.add(listener);
    return () => {
      const current = this.listeners.get(id);
      current?.delete(listener);
      if (current?.size === 0) this.listeners.delete(id);
    };
  }

  /** One event as it crossed; text that is no event, or an event nobody listens to, is dropped. */
  deliver(text: string): void {
    const line = eventOf(text);
    if (!line) return;
    const set = this.listeners.get(line.id);
    if (!set) return;
    // The core names its events; a name this page does not know reaches its listener as it is.
    for (const listener of [...set]) listener({ event: line.event, data: line.data } as NativeEvent);
  }
}

/**
 * How long one task of the page hands events over before it lets the page
 * draw and answer input; a read may carry many batches, and parsing them all
 * at once would hold the window for longer than a frame.
 */
export const SLICE_MS = 8;

interface YieldingScheduler {
  yield(): Promise<void>;
}

/**
 * Ends the current task and resumes in a new one once input and drawing have
 * had their turn: `scheduler.yield()` where the browser has it (it resumes
 * ahead of other waiting work), a timer elsewhere.
 */
function yieldToPage(): Promise<void> {
  const scheduler = (globalThis as { scheduler?: Partial<YieldingScheduler> }).scheduler;
  if (typeof scheduler?.yield === "function") return scheduler.yield();
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Cuts a long run of work into tasks of about SLICE_MS: `due()` says when
 * the current task has had its share, `pause()` ends it.
 */
export class TaskSlicer {
  private started = performance.now();

  due(): boolean {
    return performance.now() - this.started >= SLICE_MS;
  }

  async pause(): Promise<void> {
    await yieldToPage();
    this.started = performance.now();
  }
}

/** Splits a run of event lines, keeping an unfinished last line for the next chunk. */
export function splitLines(pending: string, chunk: string): { lines: string[]; rest: string } {
  const parts = (pending + chunk).split("\n");
  const rest = parts.pop() ?? "";
  return { lines: parts.filter((line) => line !== ""), rest };
}
