// A response while it streams: the batches the core posts folded into what
// the pane shows, and the bounds on what a tab and a history entry keep.
import type { EventLog, StreamBatch, StreamEvent } from "../model/bridgeRecords";

/** The events a tab shows while they arrive: the latest, as the core keeps them. */
export const LIVE_EVENT_LIMIT = 50_000;
/** The raw text an event stream shows while it arrives: its latest part, from a line's start. */
export const LIVE_RAW_TAIL = 64 * 1024;

/** What a history entry keeps of an event stream: its latest events, their data cut to this many characters. */
export const HISTORY_EVENT_LIMIT = 1_000;
export const HISTORY_EVENT_DATA_LIMIT = 4_096;

export interface StreamState {
  kind: "events" | "body";
  events: StreamEvent[];
  /** Earlier events let go. */
  dropped: number;
  /** Decoded bytes so far. */
  bytes: number;
  /** Since the send began, at the last report. */
  elapsedMs: number;
  /** Whether the text is told: an event stream's, or a body of a text type. */
  textual: boolean;
  /** The text so far: the raw stream's latest part, or the body's first part. */
  text: string;
  /** The text stopped at the core's bound. */
  textCut: boolean;
  notes: string[];
}

function tailOf(text: string): string {
  if (text.length <= LIVE_RAW_TAIL) return text;
  const cut = text.length - LIVE_RAW_TAIL;
  const lineStart = text.indexOf("\n", cut);
  return lineStart < 0 ? text.slice(cut) : text.slice(lineStart + 1);
}

/** The state after one more batch; the first batch starts it. */
export function foldStream(state: StreamState | undefined, batch: StreamBatch): StreamState {
  const before: StreamState = state ?? {
    kind: batch.kind,
    events: [],
    dropped: 0,
    bytes: 0,
    elapsedMs: 0,
    textual: batch.textual,
    text: "",
    textCut: false,
    notes: [],
  };
  const notes = batch.notes.length > 0 ? [...before.notes, ...batch.notes] : before.notes;
  const text = batch.kind === "events" ? tailOf(before.text + batch.text) : before.text + batch.text;
  const next: StreamState = {
    ...before,
    bytes: batch.bytes,
    elapsedMs: batch.elapsedMs,
    text,
    textCut: batch.textCut,
    notes,
  };
  if (!batch.events || batch.events.length === 0) return next;
  const joined = before.events.concat(batch.events);
  const over = Math.max(0, joined.length - LIVE_EVENT_LIMIT);
  return { ...next, events: over > 0 ? joined.slice(over) : joined, dropped: before.dropped + over };
}

/** What a history entry keeps of an event log. */
export function historyLogOf(log: EventLog): EventLog {
  const over = Math.max(0, log.items.length - HISTORY_EVENT_LIMIT);
  const items = log.items
    .slice(over)
    .map((event) =>
      event.data.length > HISTORY_EVENT_DATA_LIMIT
        ? { ...event, data: event.data.slice(0, HISTORY_EVENT_DATA_LIMIT) }
        : event,
    );
  return { ...log, items, dropped: log.dropped + over };
}
