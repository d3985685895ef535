// The one choke point between the interface and the core: every method of the
// core's App is called by name here, through whichever transport the page has.
import type { NativeMethods } from "./methods";

export class NativeError extends Error {
  readonly code: string;
  constructor(code: string, message: string) {
    super(message);
    this.name = "NativeError";
    this.code = code;
  }
}

export const CANCELLED_MESSAGE = "The request was cancelled.";
const FALLBACK_MESSAGE = "Something went wrong.";

/** What a transport reports for a failed call: the text and the error record. */
export interface BridgeFailure {
  message?: unknown;
  detail?: unknown;
}

export interface Transport {
  call(id: string, method: string, args: unknown[]): Promise<unknown>;
  cancel(id: string): void;
}

export function nativeErrorFrom(failure: unknown): NativeError {
  const record = typeof failure === "object" && failure !== null ? (failure as BridgeFailure) : {};
  const detail =
    typeof record.detail === "object" && record.detail !== null ? (record.detail as Record<string, unknown>) : {};
  const code = typeof detail.code === "string" ? detail.code : "native";
  const text =
    typeof detail.message === "string" && detail.message !== ""
      ? detail.message
      : typeof record.message === "string" && record.message !== ""
        ? record.message
        : typeof failure === "string" && failure !== ""
          ? failure
          : FALLBACK_MESSAGE;
  return new NativeError(code, text);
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
  return function callNative<M extends keyof NativeMethods>(
    method: M,
    args: Parameters<NativeMethods[M]>,
    signal?: AbortSignal,
  ): Promise<Awaited<ReturnType<NativeMethods[M]>>> {
    if (signal?.aborted) return Promise.reject(cancelledError());
    const id = nextCallId();
    const bridge = transport();
    return new Promise((resolve, reject) => {
      const onAbort = () => {
        bridge.cancel(id);
        reject(cancelledError());
      };
      signal?.addEventListener("abort", onAbort, { once: true });
      bridge.call(id, `main.App.${method}`, args).then(
        (result) => {
          signal?.removeEventListener("abort", onAbort);
          resolve(result as Awaited<ReturnType<NativeMethods[M]>>);
        },
        (failure: unknown) => {
          signal?.removeEventListener("abort", onAbort);
          reject(nativeErrorFrom(failure));
        },
      );
    });
  };
}
