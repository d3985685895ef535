// The script's console: what it logs is kept, in order, for the core's console.
import { describeValue, describeWeighed } from "./describe";
import type { ConsoleEntry, ConsoleLevel } from "../model/scriptJob";

export const MAX_ENTRIES = 1000;
/** About 8 MB of console text a job, so that the outcome stays a reasonable message. */
export const MAX_WEIGHT = 8_000_000;
export const ENTRIES_LEFT_OUT = "The script wrote more to the console than is kept; the rest was left out.";

export class ConsoleRecord {
  readonly entries: ConsoleEntry[] = [];
  private weight = 0;
  private dropped = false;

  /** Keeps the entry while there is room; the first one past it is replaced by a note. */
  add(entry: ConsoleEntry, weight: number): void {
    if (this.dropped) return;
    this.weight += weight;
    if (this.entries.length < MAX_ENTRIES && this.weight <= MAX_WEIGHT) {
      this.entries.push(entry);
      return;
    }
    this.dropped = true;
    this.entries.push({ kind: "log", level: "warn", values: [describeValue(ENTRIES_LEFT_OUT)] });
  }

  log(level: ConsoleLevel, values: readonly unknown[]): void {
    let weight = 0;
    const described = values.map((value) => {
      const result = describeWeighed(value);
      weight += result.weight;
      return result.described;
    });
    this.add({ kind: "log", level, values: described }, weight);
  }
}

/** The console object a script sees. */
export function scriptConsole(record: ConsoleRecord): Record<string, (...values: unknown[]) => void> {
  const counts = new Map<string, number>();
  const timers = new Map<string, number>();
  const at =
    (level: ConsoleLevel) =>
    (...values: unknown[]) =>
      record.log(level, values);
  return {
    log: at("log"),
    info: at("info"),
    warn: at("warn"),
    error: at("error"),
    debug: at("debug"),
    trace: at("debug"),
    dir: at("log"),
    table: at("log"),
    assert: (condition: unknown, ...values: unknown[]) => {
      if (!condition) record.log("error", ["Assertion failed", ...values]);
    },
    count: (label: unknown = "default") => {
      const name = String(label);
      const count = (counts.get(name) ?? 0) + 1;
      counts.set(name, count);
      record.log("log", [`${name}: ${count}`]);
    },
    countReset: (label: unknown = "default") => {
      counts.delete(String(label));
    },
    time: (label: unknown = "default") => {
      timers.set(String(label), Date.now());
    },
    timeEnd: (label: unknown = "default") => {
      const name = String(label);
      const started = timers.get(name);
      if (started === undefined) return;
      timers.delete(name);
      record.log("log", [`${name}: ${Date.now() - started} ms`]);
    },
    clear: () => {},
  };
}
