// Reading the loosely typed members of a Postman file: rows, descriptions,
// names and URLs. Every reader accepts any JSON value.
import { limitDescription } from "../../model/body";
import type { KeyValueRow } from "../../model/documents";
import { decodeQueryPart, isRecord, isSet, member, readText, splitQuery } from "../text";
import { isReservedName, MAX_NAME, Reason } from "./limits";

/** The `content` of a description object or the description itself, within the row limit. */
export function readDescription(value: unknown): string {
  return limitDescription(readText(isRecord(value) ? member(value, "content") : value));
}

export function readRow(entry: Record<string, unknown>): KeyValueRow {
  const row: KeyValueRow = {
    key: readText(member(entry, "key")),
    value: readText(member(entry, "value")),
    enabled: !isSet(member(entry, "disabled")),
  };
  const description = readDescription(member(entry, "description"));
  if (description !== "") row.description = description;
  return row;
}

/** The object entries of a list as rows; anything else is dropped. */
export function readRows(value: unknown): KeyValueRow[] {
  if (!Array.isArray(value)) return [];
  const rows: KeyValueRow[] = [];
  for (const entry of value) if (isRecord(entry)) rows.push(readRow(entry));
  return rows;
}

export type NameCheck = { ok: true; name: string } | { ok: false; reason: string };

export function validateName(value: unknown, fallback: string): NameCheck {
  const name = typeof value === "string" ? value.trim() : "";
  if (name === "") return { ok: true, name: fallback };
  if (isReservedName(name)) return { ok: false, reason: Reason.reserved };
  if (name.length > MAX_NAME) return { ok: false, reason: Reason.nameTooLong };
  return { ok: true, name };
}

export interface ReadUrl {
  url: string;
  query: KeyValueRow[];
  pathVariables: KeyValueRow[];
}

function decodedQueryRows(query: string): KeyValueRow[] {
  return splitQuery(query, decodeQueryPart).map((pair) => ({ ...pair, enabled: true }));
}

function readStringUrl(text: string): ReadUrl {
  const trimmed = text.trim();
  const question = trimmed.indexOf("?");
  if (question < 0) return { url: trimmed, query: [], pathVariables: [] };
  const query = trimmed.slice(question + 1).split("#", 1)[0] as string;
  return { url: trimmed.slice(0, question), query: decodedQueryRows(query), pathVariables: [] };
}

/** Query rows hold text as the URL writes it; the request keeps it decoded and encodes it once when sending. */
function decodedRow(row: KeyValueRow): KeyValueRow {
  return { ...row, key: decodeQueryPart(row.key), value: decodeQueryPart(row.value) };
}

function joinParts(value: unknown, separator: string): string {
  return Array.isArray(value) ? value.map(readText).join(separator) : readText(value);
}

function assembleUrl(url: Record<string, unknown>): string {
  const protocol = readText(member(url, "protocol"));
  const host = joinParts(member(url, "host"), ".");
  const port = readText(member(url, "port"));
  const path = joinParts(member(url, "path"), "/");
  let text = protocol !== "" ? `${protocol}://` : "";
  text += host;
  if (port !== "") text += `:${port}`;
  if (path !== "") text += `/${path.startsWith("/") ? path.slice(1) : path}`;
  return text;
}

/** A request's URL given as a string or as an object with `raw` or with its parts. */
export function readUrl(value: unknown): ReadUrl {
  if (typeof value === "string") return readStringUrl(value);
  if (!isRecord(value)) return { url: "", query: [], pathVariables: [] };
  const listed = readRows(member(value, "query")).map(decodedRow);
  // The values of the URL's ":name" segments.
  const pathVariables = readRows(member(value, "variable"));
  const raw = member(value, "raw");
  if (typeof raw === "string" && raw !== "") {
    const fromRaw = readStringUrl(raw);
    return { url: fromRaw.url, query: listed.length > 0 ? listed : fromRaw.query, pathVariables };
  }
  return { url: assembleUrl(value), query: listed, pathVariables };
}
