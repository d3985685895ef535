// pm.test and the legacy tests[…] object: each test's name, whether it passed,
// and why not. Tests are listed in the order the script declared them.
import type { TestResult } from "../model/scriptJob";

export const DID_NOT_FINISH = "The test did not finish: its callback or promise never completed.";

/** "TypeError: x is not a function" for errors, the text itself for anything else thrown. */
export function failureText(thrown: unknown): string {
  if (thrown instanceof Error)
    return thrown.name && thrown.name !== "Error" ? `${thrown.name}: ${thrown.message}` : thrown.message;
  if (typeof thrown === "object" && thrown !== null && "message" in thrown) return String(thrown.message);
  return String(thrown);
}

function isThenable(value: unknown): value is PromiseLike<unknown> {
  return (
    (typeof value === "object" || typeof value === "function") &&
    value !== null &&
    typeof (value as { then?: unknown }).then === "function"
  );
}

export class TestRecord {
  private readonly results: (TestResult | undefined)[] = [];
  private readonly names: string[] = [];

  private settle(index: number, name: string, thrown: unknown, failed: boolean): void {
    if (this.results[index]) return;
    this.results[index] = failed
      ? { name, status: "failed", message: failureText(thrown) }
      : { name, status: "passed", message: "" };
  }

  /** pm.test(name, callback): a callback that takes an argument finishes when it calls it. */
  run(name: unknown, callback: unknown): void {
    const title = String(name);
    const index = this.names.push(title) - 1;
    this.results.push(undefined);
    if (typeof callback !== "function") {
      this.results[index] = { name: title, status: "skipped", message: "" };
      return;
    }
    try {
      if (callback.length > 0) {
        callback((error?: unknown) => this.settle(index, title, error, error !== undefined && error !== null));
        return;
      }
      const returned: unknown = callback();
      if (isThenable(returned)) {
        returned.then(
          () => this.settle(index, title, undefined, false),
          (error) => this.settle(index, title, error, true),
        );
        return;
      }
      this.settle(index, title, undefined, false);
    } catch (error) {
      this.settle(index, title, error, true);
    }
  }

  skip(name: unknown): void {
    this.names.push(String(name));
    this.results.push({ name: String(name), status: "skipped", message: "" });
  }

  /** The results, with the legacy tests[…] entries after those of pm.test. */
  finish(legacy: Record<string, unknown>): TestResult[] {
    const results = this.results.map(
      (result, index): TestResult =>
        result ?? { name: this.names[index] ?? "", status: "failed", message: DID_NOT_FINISH },
    );
    for (const [name, value] of Object.entries(legacy)) {
      results.push({ name, status: value ? "passed" : "failed", message: "" });
    }
    return results;
  }
}
