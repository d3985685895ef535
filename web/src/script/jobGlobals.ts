// The names each job gives its script (pm, the legacy globals, console,
// require, timers). They are defined on the global object once, as accessors
// to the running job's own values: defining and deleting globals for every
// job would make the engine throw away its compiled code each time.

export const JOB_GLOBALS = [
  "pm",
  "postman",
  "tests",
  "responseBody",
  "responseCode",
  "responseHeaders",
  "responseTime",
  "responseCookies",
  "environment",
  "globals",
  "data",
  "iteration",
  "request",
  "console",
  "require",
  "setTimeout",
  "setInterval",
  "setImmediate",
  "clearTimeout",
  "clearInterval",
  "clearImmediate",
] as const;

export type JobGlobals = Partial<Record<(typeof JOB_GLOBALS)[number], unknown>>;

export function installJobGlobals(current: () => JobGlobals | undefined): void {
  for (const name of JOB_GLOBALS) {
    Object.defineProperty(globalThis, name, {
      configurable: true,
      enumerable: false,
      get: () => current()?.[name],
      set: (value: unknown) => {
        const globals = current();
        if (globals) globals[name] = value;
      },
    });
  }
}
