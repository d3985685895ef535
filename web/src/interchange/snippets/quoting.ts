// How each target language writes a text or a parsed JSON value.
import { jsonText, writeNested } from "../text";

/** Single quotes, each inner single quote closed, escaped and reopened. */
export function shellQuote(text: string): string {
  return `'${text.replace(/'/g, "'\\''")}'`;
}

/** A double-quoted string with JSON escapes, valid in JavaScript and Python alike. */
export function scriptString(text: string): string {
  return JSON.stringify(text);
}

export function compactJson(value: unknown): string {
  return jsonText(value);
}

function pythonScalar(value: unknown): string {
  if (value === null) return "None";
  if (value === true) return "True";
  if (value === false) return "False";
  if (typeof value === "number") return Number.isFinite(value) ? JSON.stringify(value) : "None";
  if (typeof value === "string") return JSON.stringify(value);
  return "None";
}

export function pythonLiteral(value: unknown): string {
  return writeNested(value, { scalar: pythonScalar, itemSeparator: ", ", keySeparator: ": " });
}
