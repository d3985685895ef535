// The two ways the page reaches the core: the window shell's relay, or the
// loopback development server when the page runs in a browser.
import { type CallReply, eventCountOf, type Transport } from "./callNative";
import { splitLines, TaskSlicer } from "./events";

/**
 * The window shell's relay runs in a script world of its own, so the page
 * talks to it with window messages: {zembraBridge: "call", ticket, text}
 * posted to this very window, answered {zembraBridge: "reply", ticket, text},
 * each text the message or the reply as JSON (one copy across worlds, where a
 * parsed value would be walked and rebuilt). Only messages this window posted
 * to itself count, so no frame can answer.
 * The core's events come as {zembraBridge: "event", text}, one event each.
 * The relay sets this attribute on the root element before any script of the
 * page runs.
 */
const RELAY_ATTRIBUTE = "data-zembra-bridge";

interface RelayReply {
  zembraBridge: "reply";
  ticket: string;
  text: string;
}

interface WindowReply {
  result?: unknown;
  error?: { message?: unknown; detail?: unknown };
  events?: unknown;
}

function callReplyOf(reply: WindowReply | null): CallReply {
  if (!reply || typeof reply !== "object") return { result: null, events: 0 };
  if (reply.error) throw reply.error;
  return { result: reply.result ?? null, events: eventCountOf(reply) };
}

interface RelayEvent {
  zembraBridge: "event";
  text: string;
}

function isRelayReply(data: unknown): data is RelayReply {
  if (typeof data !== "object" || data === null) return false;
  const record = data as Record<string, unknown>;
  return record.zembraBridge === "reply" && typeof record.ticket === "string" && typeof record.text === "string";
}

function isRelayEvent(data: unknown): data is RelayEvent {
  if (typeof data !== "object" || data === null) return false;
  const record = data as Record<string, unknown>;
  return record.zembraBridge === "event" && typeof record.text === "string";
}

function parseReply(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return { error: { message: "The core's reply could not be read." } };
  }
}

export function windowTransport(target: Window = window): Transport {
  const origin = target.location.origin;
  const waiting = new Map<string, (text: string) => void>();
  let tickets = 0;
  let deliver: ((text: string) => void) | undefined;
  target.addEventListener("message", (event: MessageEvent) => {
    if (event.source !== target || event.origin !== origin) return;
    if (isRelayEvent(event.data)) {
      deliver?.(event.data.text);
      return;
    }
    if (!isRelayReply(event.data)) return;
    const settle = waiting.get(event.data.ticket);
    if (!settle) return;
    waiting.delete(event.data.ticket);
    settle(event.data.text);
  });
  const send = (message: object) =>
    new Promise<unknown>((resolve) => {
      // Throws, so the call fails, for a value JSON cannot hold (a BigInt).
      const text = JSON.stringify(message);
      tickets += 1;
      const ticket = `zembra-bridge-${tickets}`;
      waiting.set(ticket, (reply) => resolve(parseReply(reply)));
      target.postMessage({ zembraBridge: "call", ticket, text }, origin);
    });
  return {
    async call(id, method, args) {
      return callReplyOf((await send({ id, method, args })) as WindowReply | null);
    },
    cancel(id) {
      void send({ cancel: id });
    },
    // The relay asks for events from the document's start.
    async listen(onEvent) {
      deliver = onEvent;
    },
  };
}

/** Browsers refuse a keepalive request whose body passes this many bytes. */
const KEEPALIVE_LIMIT = 64 * 1024;

export function devTransport(token: string, base = ""): Transport {
  const headers = { "Content-Type": "application/json", "X-Zembra-Token": token };
  return {
    async call(id, method, args, options) {
      const message = JSON.stringify({ id, method, args });
      // A closing page cancels its requests; a small enough one may outlive it.
      const keepalive = options?.keepalive === true && new TextEncoder().encode(message).length <= KEEPALIVE_LIMIT;
      let response: Response;
      try {
        response = await fetch(`${base}/__bridge/call`, { method: "POST", headers, body: message, keepalive });
      } catch {
        throw { message: "The core could not be reached." };
      }
      const body = (await response.json().catch(() => null)) as WindowReply | null;
      if (!body || typeof body !== "object") throw { message: `the bridge answered ${response.status}` };
      return callReplyOf(body);
    },
    cancel(id) {
      void fetch(`${base}/__bridge/cancel`, { method: "POST", headers, body: JSON.stringify({ id }) }).catch(
        () => undefined,
      );
    },
    // One long-lived answer carries the events as lines; it is answered once
    // the core is listening for this page.
    async listen(deliver, ended) {
      let response: Response;
      try {
        response = await fetch(`${base}/__bridge/events`, { headers: { "X-Zembra-Token": token } });
      } catch {
        ended();
        return;
      }
      const body = response.body;
      if (!response.ok || !body) {
        ended();
        return;
      }
      void readLines(body, deliver).finally(ended);
    },
  };
}

async function readLines(body: ReadableStream<Uint8Array>, deliver: (line: string) => void): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  // One read may hold many batches; they go out in order, a slice at a time,
  // and the next read waits until the last line of this one is delivered.
  const slicer = new TaskSlicer();
  let rest = "";
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      const split = splitLines(rest, decoder.decode(value, { stream: true }));
      rest = split.rest;
      for (const line of split.lines) {
        if (slicer.due()) await slicer.pause();
        deliver(line);
      }
    }
  } catch {
    // The stream broke off: the page is closing or the core went away.
  }
}

function tokenFromLocation(): string {
  const match = /(?:^|[#&])token=([^&]*)/.exec(window.location.hash);
  return match?.[1] ? decodeURIComponent(match[1]) : "";
}

let chosen: Transport | undefined;
export function pageTransport(): Transport {
  if (!chosen) {
    const relayed = document.documentElement.hasAttribute(RELAY_ATTRIBUTE);
    chosen = relayed ? windowTransport(window) : devTransport(tokenFromLocation());
  }
  return chosen;
}
