// Small text helpers shared by the readers and writers. None of them throws,
// whatever the input: pasted text and imported files may hold anything,
// lone surrogates and malformed escapes included.

/** The length of the text in UTF-8 bytes, without building the bytes. */
export function utf8ByteLength(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length && isLowSurrogate(text.charCodeAt(i + 1))) {
      bytes += 4;
      i += 1;
    } else bytes += 3;
  }
  return bytes;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/** A query or form part: "+" reads as a space, then escapes are decoded; undecodable parts stay as written. */
export function decodeQueryPart(part: string): string {
  // Most parts hold neither; they need no work.
  if (!part.includes("%") && !part.includes("+")) return part;
  try {
    return decodeURIComponent(part.replace(/\+/g, " "));
  } catch {
    return part;
  }
}

export interface QueryPair {
  key: string;
  value: string;
}

/** Splits at every "&", drops empty pieces and splits each at its first "=". */
export function splitQuery(query: string, decode: (part: string) => string = (part) => part): QueryPair[] {
  const pairs: QueryPair[] = [];
  for (const piece of query.split("&")) {
    if (piece === "") continue;
    const at = piece.indexOf("=");
    pairs.push(
      at < 0
        ? { key: decode(piece), value: "" }
        : { key: decode(piece.slice(0, at)), value: decode(piece.slice(at + 1)) },
    );
  }
  return pairs;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** An own member of a parsed JSON object; inherited names such as "constructor" never count. */
export function member(value: unknown, key: string): unknown {
  return isRecord(value) && Object.hasOwn(value, key) ? value[key] : undefined;
}

/** How nested lists and objects are written; scalars have their own writer. */
export interface NestedStyle {
  scalar(value: unknown): string;
  itemSeparator: string;
  keySeparator: string;
}

const COMPACT_JSON: NestedStyle = {
  scalar: (value) => JSON.stringify(value) ?? "null",
  itemSeparator: ",",
  keySeparator: ":",
};

/**
 * JSON text of a parsed value. The built-in writer recurses and gives up on a
 * few thousand levels of nesting, which a hostile file reaches easily; such
 * values are written by an explicit stack instead.
 */
export function jsonText(value: unknown): string {
  try {
    return JSON.stringify(value) ?? "";
  } catch {
    return writeNested(value, COMPACT_JSON);
  }
}

type Frame =
  { kind: "list"; items: unknown[]; next: number } | { kind: "object"; entries: [string, unknown][]; next: number };

/** Writes a parsed JSON value without recursion, however deep it is nested. */
export function writeNested(root: unknown, style: NestedStyle): string {
  const parts: string[] = [];
  const stack: Frame[] = [];
  const open = (value: unknown) => {
    if (Array.isArray(value)) {
      parts.push("[");
      stack.push({ kind: "list", items: value, next: 0 });
    } else if (isRecord(value)) {
      parts.push("{");
      stack.push({ kind: "object", entries: Object.entries(value), next: 0 });
    } else {
      parts.push(style.scalar(value));
    }
  };
  open(root);
  for (let frame = stack.at(-1); frame; frame = stack.at(-1)) {
    const length = frame.kind === "list" ? frame.items.length : frame.entries.length;
    if (frame.next >= length) {
      parts.push(frame.kind === "list" ? "]" : "}");
      stack.pop();
      continue;
    }
    if (frame.next > 0) parts.push(style.itemSeparator);
    const at = frame.next;
    frame.next += 1;
    if (frame.kind === "list") open(frame.items[at]);
    else {
      const [key, item] = frame.entries[at] as [string, unknown];
      parts.push(JSON.stringify(key), style.keySeparator);
      open(item);
    }
  }
  return parts.join("");
}

/**
 * A value read as text: empty for missing or null, the JSON text of an object
 * or a list, and the ordinary text of a string, number or boolean.
 */
export function readText(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  if (typeof value === "object") return jsonText(value);
  return "";
}

/** A JSON flag that counts as set: anything but absent, false, 0, null or the empty text. */
export function isSet(value: unknown): boolean {
  return Boolean(value);
}
