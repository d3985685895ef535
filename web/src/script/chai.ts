// The parts of chai the runtime itself uses (its own types are for the version
// under Vitest, not the one bundled here).

export interface Assertion {
  _obj: unknown;
  assert(passed: boolean, message: string, negatedMessage: string, expected?: unknown, actual?: unknown): void;
}

export interface AssertionStatic {
  addProperty(name: string, getter: (this: Assertion) => void): void;
  addMethod(name: string, method: (this: Assertion, ...args: never[]) => void): void;
  overwriteProperty(name: string, wrap: (original: (this: Assertion) => void) => (this: Assertion) => void): void;
}

export interface Chai {
  expect(value: unknown, message?: string): { to: unknown };
  use(
    plugin: (
      chai: { Assertion: AssertionStatic },
      utils: { flag(assertion: Assertion, name: string): unknown },
    ) => void,
  ): void;
  AssertionError: new (message: string) => Error;
}
