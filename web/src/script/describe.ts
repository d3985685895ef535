// Logged values as data the console can show and expand: every value becomes
// a tagged record, cut at limits so a huge or cyclic value stays small.

export type Described =
  | { type: "string"; value: string; length?: number }
  | { type: "number" | "bigint" | "symbol" | "date" | "regexp"; value: string }
  | { type: "boolean"; value: boolean }
  | { type: "null" | "undefined" | "circular" }
  | { type: "function"; name: string }
  | { type: "error"; name: string; message: string; stack: string }
  | { type: "array"; className: string; length: number; items: Described[] }
  | { type: "object"; className: string; entries: { key: string; value: Described }[]; more: number }
  | { type: "map"; size: number; entries: { key: Described; value: Described }[] }
  | { type: "set"; size: number; items: Described[] }
  | { type: "deep"; className: string };

export const LIMITS = { text: 100_000, items: 1000, depth: 10, nodes: 20_000 };

function className(value: object): string {
  try {
    const name = Object.getPrototypeOf(value)?.constructor?.name;
    return typeof name === "string" && name !== "" ? name : "Object";
  } catch {
    return "Object";
  }
}

function text(value: string): Described {
  if (value.length <= LIMITS.text) return { type: "string", value };
  return { type: "string", value: value.slice(0, LIMITS.text), length: value.length };
}

function errorOf(value: Error): Described {
  return { type: "error", name: String(value.name), message: String(value.message), stack: String(value.stack ?? "") };
}

class Describer {
  /** Values described so far; with `characters`, the weight of the description. */
  nodes = 0;
  characters = 0;
  private readonly path = new Set<object>();

  describe(value: unknown, depth: number): Described {
    this.nodes += 1;
    switch (typeof value) {
      case "string":
        this.characters += Math.min(value.length, LIMITS.text);
        return text(value);
      case "number":
        return { type: "number", value: Object.is(value, -0) ? "-0" : String(value) };
      case "bigint":
        return { type: "bigint", value: String(value) };
      case "boolean":
        return { type: "boolean", value };
      case "undefined":
        return { type: "undefined" };
      case "symbol":
        return { type: "symbol", value: value.toString() };
      case "function":
        return { type: "function", name: value.name };
    }
    if (value === null) return { type: "null" };
    const object = value as object;
    if (object instanceof Date) {
      return { type: "date", value: Number.isNaN(object.getTime()) ? "Invalid Date" : object.toISOString() };
    }
    if (object instanceof RegExp) return { type: "regexp", value: String(object) };
    if (object instanceof Error) return errorOf(object);
    if (this.path.has(object)) return { type: "circular" };
    if (depth >= LIMITS.depth || this.nodes >= LIMITS.nodes) return { type: "deep", className: className(object) };
    this.path.add(object);
    try {
      return this.container(object, depth + 1);
    } catch (error) {
      return error instanceof Error ? errorOf(error) : { type: "circular" };
    } finally {
      this.path.delete(object);
    }
  }

  private room(): number {
    return Math.max(0, Math.min(LIMITS.items, LIMITS.nodes - this.nodes));
  }

  private container(object: object, depth: number): Described {
    if (object instanceof Map) {
      const entries = [...object].slice(0, this.room());
      return {
        type: "map",
        size: object.size,
        entries: entries.map(([key, value]) => ({
          key: this.describe(key, depth),
          value: this.describe(value, depth),
        })),
      };
    }
    if (object instanceof Set) {
      const items = [...object].slice(0, this.room());
      return { type: "set", size: object.size, items: items.map((item) => this.describe(item, depth)) };
    }
    if (Array.isArray(object) || ArrayBuffer.isView(object)) {
      const list = object as ArrayLike<unknown>;
      const items: Described[] = [];
      const count = Math.min(list.length, this.room());
      for (let at = 0; at < count; at++) items.push(this.describe(list[at], depth));
      return { type: "array", className: className(object), length: list.length, items };
    }
    const keys = Object.keys(object);
    const shown = keys.slice(0, this.room());
    return {
      type: "object",
      className: className(object),
      entries: shown.map((key) => ({ key, value: this.describe((object as Record<string, unknown>)[key], depth) })),
      more: keys.length - shown.length,
    };
  }
}

export function describeValue(value: unknown): Described {
  return new Describer().describe(value, 0);
}

/** The description, and roughly how many characters it takes when written out. */
export function describeWeighed(value: unknown): { described: Described; weight: number } {
  const describer = new Describer();
  const described = describer.describe(value, 0);
  return { described, weight: describer.characters + describer.nodes * 24 };
}
