// The variable scopes of pm.environment, pm.collectionVariables, pm.globals,
// pm.iterationData and pm.variables, with what a script changed in each.
import { MAX_NESTING, referencePattern } from "../workbench/variables";
import type { VariableChange } from "../model/scriptJob";

/** How a value a script stored is written back: text as it is, other values as JSON. */
export function storedText(value: unknown): string {
  if (typeof value === "string") return value;
  if (value === undefined || value === null) return "";
  if (typeof value === "object") {
    try {
      return JSON.stringify(value) ?? String(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

export type Lookup = (key: string) => { found: true; value: unknown } | { found: false };

const DYNAMIC: Record<string, (random: () => string) => string> = {
  $guid: (random) => random(),
  $randomUUID: (random) => random(),
  $timestamp: () => String(Math.floor(Date.now() / 1000)),
  $isoTimestamp: () => new Date().toISOString(),
  $randomInt: () => String(Math.floor(Math.random() * 1001)),
};

/**
 * Fills `{{name}}` references from `lookup`, nested values too; unknown names
 * stay as written, as do the `{{$…}}` names the runtime does not know.
 */
export function replaceReferences(text: string, lookup: Lookup, randomUuid: () => string, depth = 0): string {
  return text.replace(referencePattern(), (raw, name: string) => {
    const hit = lookup(name);
    if (hit.found) {
      const value = storedText(hit.value);
      return depth + 1 >= MAX_NESTING ? value : replaceReferences(value, lookup, randomUuid, depth + 1);
    }
    const dynamic = DYNAMIC[name];
    return dynamic ? dynamic(randomUuid) : raw;
  });
}

export class VariableScope {
  private readonly slots = new Map<string, unknown>();
  private readonly touched = new Set<string>();
  private readonly secretKeys = new Set<string>();
  private readonly heldSecrets: string[] = [];

  constructor(
    /** Iteration data brings values of any type; the other scopes bring text. */
    variables: readonly { key: string; value: unknown; secret?: boolean }[],
    private readonly randomUuid: () => string,
    private readonly writable = true,
  ) {
    for (const variable of variables) {
      if (this.slots.has(variable.key)) continue;
      this.slots.set(variable.key, variable.value);
      if (variable.secret) {
        this.secretKeys.add(variable.key);
        this.heldSecrets.push(storedText(variable.value));
      }
    }
  }

  get(key: unknown): unknown {
    return this.slots.get(String(key));
  }

  has(key: unknown): boolean {
    return this.slots.has(String(key));
  }

  set(key: unknown, value: unknown): void {
    if (!this.writable) return;
    const name = String(key);
    if (this.secretKeys.has(name)) this.heldSecrets.push(storedText(value));
    this.slots.set(name, value);
    this.touched.add(name);
  }

  unset(key: unknown): void {
    if (!this.writable) return;
    const name = String(key);
    if (!this.slots.delete(name)) return;
    this.touched.add(name);
  }

  clear(): void {
    for (const key of [...this.slots.keys()]) this.unset(key);
  }

  toObject(): Record<string, unknown> {
    const out: Record<string, unknown> = {};
    for (const [key, value] of this.slots) out[key] = value;
    return out;
  }

  toJSON(): Record<string, unknown> {
    return this.toObject();
  }

  replaceIn(text: unknown): string {
    return replaceReferences(storedText(text), (key) => this.lookup(key), this.randomUuid);
  }

  lookup(key: string): { found: true; value: unknown } | { found: false } {
    return this.slots.has(key) ? { found: true, value: this.slots.get(key) } : { found: false };
  }

  /** The net change of every key the script set or unset, in the order first touched. */
  changes(): VariableChange[] {
    return [...this.touched].map((key) => ({
      key,
      value: this.slots.has(key) ? storedText(this.slots.get(key)) : null,
    }));
  }

  /** The values that must not be shown: every value a secret key of this scope held. */
  secretValues(): string[] {
    return [...this.heldSecrets];
  }
}

/** pm.variables: reads through the scopes by precedence, writes to the local scope. */
export class VariableResolver {
  constructor(
    private readonly local: VariableScope,
    private readonly layers: readonly VariableScope[],
    private readonly randomUuid: () => string,
  ) {}

  private lookup(key: string): { found: true; value: unknown } | { found: false } {
    for (const scope of [this.local, ...this.layers]) {
      const hit = scope.lookup(key);
      if (hit.found) return hit;
    }
    return { found: false };
  }

  get(key: unknown): unknown {
    const hit = this.lookup(String(key));
    return hit.found ? hit.value : undefined;
  }

  has(key: unknown): boolean {
    return this.lookup(String(key)).found;
  }

  set(key: unknown, value: unknown): void {
    this.local.set(key, value);
  }

  unset(key: unknown): void {
    this.local.unset(key);
  }

  toObject(): Record<string, unknown> {
    const out: Record<string, unknown> = {};
    for (const scope of [...this.layers].reverse()) Object.assign(out, scope.toObject());
    return Object.assign(out, this.local.toObject());
  }

  replaceIn(text: unknown): string {
    return replaceReferences(storedText(text), (key) => this.lookup(key), this.randomUuid);
  }
}
