// A logged value as the console shows it: a one-line preview, and the parts
// it opens into. Values come as the runtime described them; anything of
// another shape is shown as its JSON rather than trusted.
import type { Described } from "../../script/describe";

export interface ValuePart {
  label: string;
  value: Described;
}

function isDescribed(value: unknown): value is Described {
  return typeof value === "object" && value !== null && typeof (value as { type?: unknown }).type === "string";
}

function quoted(text: string): string {
  return JSON.stringify(text);
}

const PREVIEW_ITEMS = 5;

/** A short text for the value; `top` shows a string as it is, as console.log prints its arguments. */
export function preview(value: unknown, top = false): string {
  if (!isDescribed(value)) return JSON.stringify(value) ?? String(value);
  switch (value.type) {
    case "string": {
      const cut = value.length !== undefined ? `… (${value.length} characters)` : "";
      return top ? `${value.value}${cut}` : `${quoted(value.value)}${cut}`;
    }
    case "number":
    case "bigint":
    case "symbol":
    case "regexp":
      return value.value;
    case "date":
      return value.value;
    case "boolean":
      return String(value.value);
    case "null":
    case "undefined":
      return value.type;
    case "circular":
      return "[Circular]";
    case "function":
      return `ƒ ${value.name || "anonymous"}()`;
    case "error":
      return `${value.name}: ${value.message}`;
    case "deep":
      return `${value.className} {…}`;
    case "array": {
      const shown = value.items.slice(0, PREVIEW_ITEMS).map((item) => preview(item));
      const more = value.length > shown.length ? ", …" : "";
      return `${value.className === "Array" ? "" : `${value.className} `}(${value.length}) [${shown.join(", ")}${more}]`;
    }
    case "object": {
      const shown = value.entries.slice(0, PREVIEW_ITEMS).map((entry) => `${entry.key}: ${preview(entry.value)}`);
      const more = value.entries.length > shown.length || value.more > 0 ? ", …" : "";
      return `${value.className === "Object" ? "" : `${value.className} `}{${shown.join(", ")}${more}}`;
    }
    case "map":
      return `Map(${value.size})`;
    case "set":
      return `Set(${value.size})`;
  }
}

/** What the value opens into; null for a value with nothing inside. */
export function partsOf(value: unknown): ValuePart[] | null {
  if (!isDescribed(value)) return null;
  switch (value.type) {
    case "array":
      return value.items.length === 0
        ? null
        : value.items.map((item, index) => ({ label: String(index), value: item }));
    case "object":
      return value.entries.length === 0
        ? null
        : value.entries.map((entry) => ({ label: entry.key, value: entry.value }));
    case "map":
      return value.entries.length === 0
        ? null
        : value.entries.map((entry) => ({ label: preview(entry.key), value: entry.value }));
    case "set":
      return value.items.length === 0
        ? null
        : value.items.map((item, index) => ({ label: String(index), value: item }));
    case "error":
      return value.stack ? [{ label: "stack", value: { type: "string", value: value.stack } }] : null;
    default:
      return null;
  }
}
