// The encoding of form-like bodies: what is sent and what `content` holds.
import type { KeyValueRow } from "./documents";

const FORM_SAFE = /[A-Za-z0-9\-_.~]/;
const ALL_SAFE = /^[A-Za-z0-9\-_.~]*$/;

/**
 * Percent-encodes all but the unreserved characters and writes a space as "+".
 * Braces stay readable by default, so references in stored text can be seen;
 * "escaped" writes them as curl's own encoder does.
 */
export function formEncode(text: string, braces: "readable" | "escaped" = "readable"): string {
  if (ALL_SAFE.test(text)) return text;
  let out = "";
  for (const char of text) {
    if (FORM_SAFE.test(char)) out += char;
    else if (char === " ") out += "+";
    else if ((char === "{" || char === "}") && braces === "readable") out += char;
    else out += utf8Percent(char);
  }
  return out;
}

function utf8Percent(char: string): string {
  let out = "";
  for (const byte of new TextEncoder().encode(char)) out += `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
  return out;
}

/** The encoded text of the enabled rows: the body of a form, and the query that params add to a URL. */
export function encodeFormRows(rows: readonly KeyValueRow[]): string {
  return rows
    .filter((row) => row.enabled)
    .map((row) => `${formEncode(row.key)}=${formEncode(row.value)}`)
    .join("&");
}

function decodePart(part: string): string {
  const spaced = part.replace(/\+/g, " ");
  try {
    return decodeURIComponent(spaced);
  } catch {
    // A malformed escape keeps the text exactly as written.
    return part;
  }
}

export function parseFormText(text: string): KeyValueRow[] {
  if (text.trim() === "") return [];
  return text.split("&").map((piece) => {
    const at = piece.indexOf("=");
    const key = at < 0 ? piece : piece.slice(0, at);
    const value = at < 0 ? "" : piece.slice(at + 1);
    return { key: decodePart(key), value: decodePart(value), enabled: true };
  });
}
