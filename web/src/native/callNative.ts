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

export interface Transport {
  call(id: string, method: string, args: unknown[], options?: CallOptions): Promise<unknown>;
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
    const unsubscribe = onEvent ? hub.subscribe(id, onEvent) : () => undefined;
    return new Promise((resolve, reject) => {
      let aborted = false;
      const onAbort = () => {
        aborted = true;
        unsubscribe();
        bridge.cancel(id);
        reject(cancelledError());
      };
      signal?.addEventListener("abort", onAbort, { once: true });
      const settled = () => {
        signal?.removeEventListener("abort", onAbort);
        unsubscribe();
      };
      const start = () => {
        if (aborted) return;
        bridge.call(id, `main.App.${method}`, args, options).then(
          (result) => {
            settled();
            resolve(result as Awaited<ReturnType<NativeMethods[M]>>);
          },
          (failure: unknown) => {
            settled();
            reject(nativeErrorFrom(failure));
          },
        );
      };
      if (onEvent) void listen(bridge).then(start);
      else start();
    });
  };
}
