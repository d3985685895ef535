// The one choke point between the interface and the core: every method of the
// core's App is called by name here, through whichever transport the page has.
import { CANCELLED_MESSAGE, FALLBACK_MESSAGE, NativeError, textOf } from "./errors";
import { EventHub, type EventListener } from "./events";
import type { NativeMethods } from "./methods";

/** What a transport reports for a failed call: the text and the error record. */
export interface BridgeFailure {
  message?: unknown;
  detail?: unknown;
}

/** How a call travels. */
export interface CallOptions {
  /** The page is closing: the call should outlive it where the transport can manage that. */
  keepalive?: boolean;
  /** Hears the events the core posts for this call while it runs. */
  onEvent?: EventListener;
}

/** A call's answer: its result, and how many events the core posted for it. */
export interface CallReply {
  result: unknown;
  events: number;
}

export interface Transport {
  /** Rejects with the call's failure record. */
  call(id: string, method: string, args: unknown[], options?: CallOptions): Promise<CallReply>;
  cancel(id: string): void;
  /**
   * Starts carrying the core's events, each as its JSON text, to `deliver`;
   * resolves once they flow (or could not be made to). `ended` runs when they
   * stop coming, so that a later call starts them again.
   */
  listen(deliver: (text: string) => void, ended: () => void): Promise<void>;
}

/** The one reading of a transport's failure: the detail's code and message, else the failure's own text. */
export function nativeErrorFrom(failure: unknown): NativeError {
  const record = typeof failure === "object" && failure !== null ? (failure as BridgeFailure) : {};
  const code = (record.detail as { code?: unknown } | null | undefined)?.code;
  const text =
    textOf(record.detail, "message") || textOf(record, "message") || (typeof failure === "string" ? failure : "");
  return new NativeError(typeof code === "string" ? code : "native", text || FALLBACK_MESSAGE);
}

export function cancelledError(): NativeError {
  return new NativeError("cancelled", CANCELLED_MESSAGE);
}

/**
 * The events of a call travel apart from its reply and may arrive after it:
 * a call waits this long at most for the ones its reply counts before it
 * settles without them (an outbox that overflowed lost some).
 */
export const LATE_EVENTS_MS = 1_000;

/** The reply's count of events, as a transport reads it from the reply record. */
export function eventCountOf(reply: unknown): number {
  const events = typeof reply === "object" && reply !== null ? (reply as { events?: unknown }).events : undefined;
  return typeof events === "number" && Number.isSafeInteger(events) && events > 0 ? events : 0;
}

let counter = 0;
function nextCallId(): string {
  counter += 1;
  return `c${counter}`;
}

export function makeCallNative(transport: () => Transport) {
  const hub = new EventHub();
  let listening: Promise<void> | undefined;
  // Events flow before the first call that wants them is made, so none is missed.
  const listen = (bridge: Transport) => {
    listening ??= bridge.listen(
      (text) => hub.deliver(text),
      () => {
        listening = undefined;
      },
    );
    return listening;
  };
  return function callNative<M extends keyof NativeMethods>(
    method: M,
    args: Parameters<NativeMethods[M]>,
    signal?: AbortSignal,
    options?: CallOptions,
  ): Promise<Awaited<ReturnType<NativeMethods[M]>>> {
    if (signal?.aborted) return Promise.reject(cancelledError());
    const id = nextCallId();
    const bridge = transport();
    const onEvent = options?.onEvent;
    let heard = 0;
    // Runs when the events the reply counts have all been heard.
    let allHeard: (() => void) | undefined;
    const unsubscribe = onEvent
      ? hub.subscribe(id, (event) => {
          heard += 1;
          onEvent(event);
          allHeard?.();
        })
      : () => undefined;
    return new Promise((resolve, reject) => {
      let aborted = false;
      const onAbort = () => {
        aborted = true;
        allHeard = undefined;
        unsubscribe();
        bridge.cancel(id);
        reject(cancelledError());
      };
      signal?.addEventListener("abort", onAbort, { once: true });
      const settled = () => {
        signal?.removeEventListener("abort", onAbort);
        unsubscribe();
      };
      const resolveWhenHeard = (reply: CallReply) => {
        const finish = () => {
          if (aborted) return;
          allHeard = undefined;
          clearTimeout(timer);
          settled();
          resolve(reply.result as Awaited<ReturnType<NativeMethods[M]>>);
        };
        let timer: ReturnType<typeof setTimeout> | undefined;
        if (!onEvent || heard >= reply.events) return finish();
        allHeard = () => {
          if (heard >= reply.events) finish();
        };
        timer = setTimeout(finish, LATE_EVENTS_MS);
      };
      const start = () => {
        if (aborted) return;
        bridge.call(id, `main.App.${method}`, args, options).then(resolveWhenHeard, (failure: unknown) => {
          settled();
          reject(nativeErrorFrom(failure));
        });
      };
      if (onEvent) void listen(bridge).then(start);
      else start();
    });
  };
}
