// A streaming response in the workbench: batches folded into the tab within
// their bounds, what came kept after a cancel, the whole answer's events on
// the response, and history's bounded copy of them; with the event list's
// search and row text.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { Response, StreamBatch, StreamEvent } from "../../src/model/bridgeRecords";
import { eventTime, matchingEvents, ROW_DATA_LIMIT, rowData } from "../../src/views/viewer/stream/eventRows";
import {
  foldStream,
  HISTORY_EVENT_DATA_LIMIT,
  HISTORY_EVENT_LIMIT,
  LIVE_EVENT_LIMIT,
  LIVE_RAW_TAIL,
} from "../../src/workbench/stream";
import { harness } from "./harness";

function events(from: number, count: number, data = (n: number) => `event ${n}`): StreamEvent[] {
  return Array.from({ length: count }, (_, i) => ({
    id: String(from + i),
    type: "tick",
    data: data(from + i),
    atMs: from + i,
  }));
}

function batch(fields: Partial<StreamBatch>): StreamBatch {
  return { kind: "events", bytes: 0, elapsedMs: 0, textual: true, text: "", textCut: false, notes: [], ...fields };
}

describe("folding batches", () => {
  test("events join in order up to the live bound, the oldest going first, and notes add up", () => {
    let state = foldStream(undefined, batch({ events: events(1, LIVE_EVENT_LIMIT - 10), bytes: 10 }));
    state = foldStream(state, batch({ events: events(LIVE_EVENT_LIMIT - 9, 30), bytes: 20, notes: ["Not UTF-8."] }));
    expect(state.events).toHaveLength(LIVE_EVENT_LIMIT);
    expect(state.dropped).toBe(20);
    expect(state.events[0]?.id).toBe("21");
    expect(state.events.at(-1)?.id).toBe(String(LIVE_EVENT_LIMIT + 20));
    expect(state.bytes).toBe(20);
    expect(state.notes).toEqual(["Not UTF-8."]);
  });

  test("an event stream's raw text keeps its latest part from a line's start; a body's text keeps its start", () => {
    const line = `${"x".repeat(99)}\n`;
    let raw = foldStream(undefined, batch({ text: line.repeat(LIVE_RAW_TAIL / 100) }));
    raw = foldStream(raw, batch({ text: "data: newest\n" }));
    expect(raw.text.length).toBeLessThanOrEqual(LIVE_RAW_TAIL);
    expect(raw.text.startsWith("x")).toBe(true);
    expect(raw.text.endsWith("data: newest\n")).toBe(true);

    let body = foldStream(undefined, batch({ kind: "body", text: "first ", bytes: 6 }));
    body = foldStream(body, batch({ kind: "body", text: "second", bytes: 12, textCut: true }));
    expect(body).toMatchObject({ kind: "body", text: "first second", bytes: 12, textCut: true, events: [] });
  });
});

describe("the event list", () => {
  test("rows show one line of the data, cut short", () => {
    const rows: Array<[string, string]> = [
      ["short", "short"],
      ["two\nlines", "two…"],
      ["cr\rline", "cr…"],
      ["y".repeat(5_000_000), `${"y".repeat(ROW_DATA_LIMIT)}…`],
      ["", ""],
    ];
    for (const [data, shown] of rows) expect(rowData(data)).toBe(shown);
    expect(eventTime(1234.5)).toBe("+1.234 s");
  });

  test("search keeps the events whose id, type or data hold the text, in any letter case", () => {
    const list: StreamEvent[] = [
      { id: "a1", type: "greet", data: "Hello", atMs: 0 },
      { id: "b2", type: "message", data: "world", atMs: 1 },
      { id: "c3", type: "GREET", data: "again", atMs: 2 },
    ];
    expect(matchingEvents(list, "")).toEqual([0, 1, 2]);
    expect(matchingEvents(list, "greet")).toEqual([0, 2]);
    expect(matchingEvents(list, " B2 ")).toEqual([1]);
    expect(matchingEvents(list, "WORLD")).toEqual([1]);
    expect(matchingEvents(list, "nothing")).toEqual([]);
  });
});

describe("a streaming send", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("batches show while it runs, a cancel keeps what came, and a new send starts clean", async () => {
    const h = harness();
    await h.workbench.start();
    const sending = h.ops.send();
    h.native.postToSend({ event: "stream", data: batch({ events: events(1, 3), text: "id: 1\n", bytes: 40 }) });
    expect(h.state().tabs[0]?.stream).toMatchObject({ kind: "events", bytes: 40, text: "id: 1\n" });
    expect(h.state().tabs[0]?.stream?.events).toHaveLength(3);
    h.ops.cancel();
    await sending;
    expect(h.state().tabs[0]?.error?.message).toBe("Cancelled.");
    expect(h.state().tabs[0]?.stream?.events).toHaveLength(3);
    // A batch that comes after the end changes nothing.
    h.native.postToSend({ event: "stream", data: batch({ events: events(4, 1) }) });
    expect(h.state().tabs[0]?.stream?.events).toHaveLength(3);

    void h.ops.send();
    expect(h.state().tabs[0]?.stream).toBeUndefined();
  });

  test("the whole answer's events go on the response and, bounded, into history", async () => {
    const h = harness();
    await h.workbench.start();
    const sending = h.ops.send();
    h.native.postToSend({ event: "stream", data: batch({ events: events(1, 2) }) });
    const log = {
      items: events(1, HISTORY_EVENT_LIMIT + 200, (n) => (n === 1200 ? "z".repeat(10_000) : `e${n}`)),
      dropped: 5,
      notes: [],
      retryMs: 3000,
    };
    const answer: Response = {
      status: 200,
      headers: [{ name: "content-type", value: "text/event-stream" }],
      body: "…",
      encoding: "utf-8",
      durationMs: 10,
      sizeBytes: 1,
      phases: [],
      events: log,
    };
    h.native.finishSend(answer);
    await sending;
    const tab = h.state().tabs[0];
    expect(tab?.stream).toBeUndefined();
    expect(tab?.response?.events?.items).toHaveLength(HISTORY_EVENT_LIMIT + 200);
    const kept = h.state().history[0]?.events;
    expect(kept?.items).toHaveLength(HISTORY_EVENT_LIMIT);
    expect(kept?.items[0]?.id).toBe("201");
    expect(kept?.dropped).toBe(205);
    expect(kept?.retryMs).toBe(3000);
    expect(kept?.items.at(-1)?.data).toHaveLength(HISTORY_EVENT_DATA_LIMIT);
  });
});
