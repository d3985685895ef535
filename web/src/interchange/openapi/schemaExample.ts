// A JSON value made up from a schema, for a request body that has no example
// of its own. Schemas may be recursive (their references resolved into
// cycles): a schema met again inside itself is left out, and the walk is
// bounded in depth and in the number of values made.
import { isRecord, member } from "../text";

const MAX_DEPTH = 8;
const MAX_VALUES = 2000;

const FORMAT_EXAMPLES: Record<string, string> = {
  "date-time": "2024-01-01T00:00:00Z",
  date: "2024-01-01",
  time: "00:00:00",
  email: "user@example.com",
  uuid: "00000000-0000-0000-0000-000000000000",
  uri: "https://example.com",
  url: "https://example.com",
  hostname: "example.com",
  ipv4: "192.0.2.1",
  ipv6: "2001:db8::1",
  byte: "",
  password: "",
};

/** The value a schema states for itself: its example, the first of its examples, its default or constant. */
export function statedValue(schema: unknown): { found: boolean; value?: unknown } {
  if (!isRecord(schema)) return { found: false };
  for (const key of ["example", "default", "const"]) {
    if (Object.hasOwn(schema, key)) return { found: true, value: schema[key] };
  }
  const examples = member(schema, "examples");
  if (Array.isArray(examples) && examples.length > 0) return { found: true, value: examples[0] };
  const choices = member(schema, "enum");
  if (Array.isArray(choices) && choices.length > 0) return { found: true, value: choices[0] };
  return { found: false };
}

/** The first type named that is not "null" (3.1 writes `type: [string, "null"]`). */
function typeOf(schema: Record<string, unknown>): string {
  const type = member(schema, "type");
  if (typeof type === "string") return type;
  if (Array.isArray(type)) return (type.find((entry) => entry !== "null") as string | undefined) ?? "null";
  if (isRecord(member(schema, "properties"))) return "object";
  if (member(schema, "items") !== undefined) return "array";
  return "";
}

/** `allOf` parts merged into one object schema: their properties and required names together. */
function mergedAllOf(schema: Record<string, unknown>, depth = 0): Record<string, unknown> {
  const { allOf, ...rest } = schema;
  if (!Array.isArray(allOf) || depth > MAX_DEPTH) return rest;
  const properties: Record<string, unknown> = {};
  const required: unknown[] = [];
  let merged: Record<string, unknown> = {};
  for (const part of [...allOf, rest]) {
    if (!isRecord(part)) continue;
    const inner = mergedAllOf(part, depth + 1);
    Object.assign(properties, member(inner, "properties"));
    const names = member(inner, "required");
    if (Array.isArray(names)) required.push(...names);
    merged = { ...merged, ...inner };
  }
  if (Object.keys(properties).length === 0) return merged;
  return { ...merged, type: "object", properties, required };
}

/** Left out of the made value: a recursion, or past the bounds. */
const SKIP = Symbol("skip");

class ExampleMaker {
  private made = 0;
  private readonly open = new Set<object>();

  value(schema: unknown, depth: number): unknown {
    this.made += 1;
    if (!isRecord(schema) || depth > MAX_DEPTH || this.made > MAX_VALUES || this.open.has(schema)) return SKIP;
    const stated = statedValue(schema);
    if (stated.found) return stated.value;
    this.open.add(schema);
    try {
      return this.madeUp(schema, depth);
    } finally {
      this.open.delete(schema);
    }
  }

  private madeUp(schema: Record<string, unknown>, depth: number): unknown {
    if (Array.isArray(member(schema, "allOf"))) return this.value(mergedAllOf(schema), depth + 1);
    for (const key of ["oneOf", "anyOf"]) {
      const choices = member(schema, key);
      if (Array.isArray(choices) && choices.length > 0) return this.value(choices[0], depth + 1);
    }
    switch (typeOf(schema)) {
      case "object":
        return this.object(schema, depth);
      case "array": {
        const item = this.value(member(schema, "items"), depth + 1);
        return item === SKIP ? [] : [item];
      }
      case "integer":
      case "number":
        return typeof schema.minimum === "number" ? schema.minimum : 0;
      case "boolean":
        return true;
      case "string": {
        const format = member(schema, "format");
        return typeof format === "string" && Object.hasOwn(FORMAT_EXAMPLES, format)
          ? FORMAT_EXAMPLES[format]
          : "string";
      }
      case "null":
        return null;
      default:
        return SKIP;
    }
  }

  private object(schema: Record<string, unknown>, depth: number): Record<string, unknown> {
    const out: Record<string, unknown> = {};
    const properties = member(schema, "properties");
    if (!isRecord(properties)) return out;
    for (const [name, property] of Object.entries(properties)) {
      if (member(property, "readOnly") === true) continue;
      const value = this.value(property, depth + 1);
      if (value !== SKIP) out[name] = value;
    }
    return out;
  }
}

/** The made-up value; undefined when the schema gives nothing to make. */
export function schemaExample(schema: unknown): unknown {
  const value = new ExampleMaker().value(schema, 0);
  return value === SKIP ? undefined : value;
}

/** The properties an object schema lists (after `allOf`), with the names it requires. */
export function objectProperties(schema: unknown): { properties: [string, unknown][]; required: Set<string> } {
  if (!isRecord(schema)) return { properties: [], required: new Set() };
  const flat = mergedAllOf(schema);
  const properties = member(flat, "properties");
  const required = member(flat, "required");
  return {
    properties: isRecord(properties) ? Object.entries(properties) : [],
    required: new Set(Array.isArray(required) ? required.filter((name) => typeof name === "string") : []),
  };
}
