// What the helper process gives the runtime. It is taken off the global object
// before any script runs, so a script reaches the core only through the pm API.

export interface Host {
  /** Evaluates `source` as a script named `uri` and returns its value; throws what it throws. */
  evaluate(source: string, uri: string): unknown;
  /** Sends one message to the core and waits for its answer. */
  exchange(message: string): string;
  /** Waits `ms` milliseconds; the core's time limit keeps running. */
  sleep(ms: number): void;
  /** `count` random bytes as lower-case hexadecimal digits. */
  randomHex(count: number): string;
}

const HOST_NAME = "__zembraHost";

export function takeHost(): Host {
  const global = globalThis as Record<string, unknown>;
  const host = global[HOST_NAME] as Host | undefined;
  delete global[HOST_NAME];
  if (!host) throw new Error("the script host is missing");
  return host;
}
