// One -F field as curl reads it: "name=value", "name=@path" (a file, sent
// as it is read), "name=<path" (a file's content as the value) and the
// ";type=" and ";filename=" that may follow, with double quotes around a word
// that holds ";" or ",".
import type { KeyValueRow } from "../../model/documents";

/** A word up to the next ";" (or the end), unquoted when it is in double quotes. */
function readWord(text: string, from: number): { word: string; end: number } {
  if (text.charAt(from) !== '"') {
    const end = text.indexOf(";", from);
    return { word: text.slice(from, end < 0 ? text.length : end), end: end < 0 ? text.length : end };
  }
  let word = "";
  let at = from + 1;
  for (; at < text.length && text.charAt(at) !== '"'; at += 1) {
    if (text.charAt(at) === "\\" && at + 1 < text.length) at += 1;
    word += text.charAt(at);
  }
  const end = text.indexOf(";", at);
  return { word, end: end < 0 ? text.length : end };
}

/** The ";name=value" parameters after the field's value; only "type" is kept. */
function readType(text: string, from: number): string {
  let type = "";
  let at = from;
  while (at < text.length && text.charAt(at) === ";") {
    const equals = text.indexOf("=", at);
    if (equals < 0) break;
    const name = text
      .slice(at + 1, equals)
      .trim()
      .toLowerCase();
    const { word, end } = readWord(text, equals + 1);
    if (name === "type") type = word.trim();
    at = end;
  }
  return type;
}

export type FormField = { row: KeyValueRow } | { fileContent: true } | null;

/** The row for a field; a "<" field, whose value is a file's content, is not there to take. */
export function readFormField(value: string, literal: boolean): FormField {
  const equals = value.indexOf("=");
  if (equals <= 0) return null;
  const key = value.slice(0, equals);
  const rest = value.slice(equals + 1);
  if (literal) return { row: { key, value: rest, enabled: true, type: "text" } };
  if (rest.startsWith("<")) return { fileContent: true };
  const file = rest.startsWith("@");
  const { word, end } = readWord(rest, file ? 1 : 0);
  const type = readType(rest, end);
  const row: KeyValueRow = file
    ? { key, value: "", enabled: true, type: "file", src: word }
    : { key, value: word, enabled: true, type: "text" };
  if (type !== "") row.contentType = type;
  return { row };
}
