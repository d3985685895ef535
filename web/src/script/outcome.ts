// The outcome as it goes back to the core: secret values hidden from the
// console, and text that is always well-formed UTF-16 so the core reads it.
import { VALUE_MASK } from "../workbench/secrets";
import type { ConsoleEntry, Outcome } from "../model/scriptJob";

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

function wellFormed(text: string): string {
  return text.replace(LONE_SURROGATE, "\uFFFD");
}

/** Every string in `value`, keys included, with each secret replaced by the mask; longer secrets first. */
function masked(value: unknown, secrets: readonly string[]): unknown {
  if (typeof value === "string") {
    let text = value;
    for (const secret of secrets) if (text.includes(secret)) text = text.split(secret).join(VALUE_MASK);
    return text;
  }
  if (Array.isArray(value)) return value.map((item) => masked(item, secrets));
  if (typeof value === "object" && value !== null) {
    return Object.fromEntries(
      Object.entries(value).map(([key, item]) => [masked(key, secrets) as string, masked(item, secrets)]),
    );
  }
  return value;
}

export function maskConsole(entries: ConsoleEntry[], secretValues: readonly string[]): ConsoleEntry[] {
  const secrets = [...new Set(secretValues.filter((secret) => secret !== ""))].sort((a, b) => b.length - a.length);
  if (secrets.length === 0) return entries;
  return entries.map((entry) => masked(entry, secrets) as ConsoleEntry);
}

export function outcomeText(outcome: Outcome): string {
  return JSON.stringify(outcome, (_key, value: unknown) => (typeof value === "string" ? wellFormed(value) : value));
}
