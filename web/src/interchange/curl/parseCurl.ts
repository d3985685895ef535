// Reads one cURL command line into the fields of a request that goes out as
// the curl tool would send that command. Nothing is sent or executed; options
// that cannot be carried over are reported, never fatal.
import { withFormRows } from "../../model/body";
import type { BodyMode, KeyValueRow, RequestBody } from "../../model/documents";
import { encodeFormRows, parseFormText } from "../../model/formCodec";
import type { CurlImport } from "../../model/importResult";
import { decodeQueryPart, splitQuery } from "../text";
import { authFromHeaders, givenAuth } from "./curlAuth";
import { type Collected, type DataPiece, FILE_READ_WARNING, walk } from "./walk";
import { commandWords } from "./words";

export { authFromHeaders, FILE_READ_WARNING };
export const CURL_UNREADABLE = "This cURL command could not be parsed.";
export const CURL_NO_URL = "This cURL command has no URL.";

const PROGRAM_NAMES = new Set(["curl", "curl.exe"]);
/** What curl labels data with when the command gives no type. */
const CURL_DEFAULT_TYPE = "application/x-www-form-urlencoded";

/** For pasted text: the first word, quotes around it allowed, names the program. */
export function isCurlCommand(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === "") return false;
  let first = trimmed.split(/\s/, 1)[0] ?? "";
  if (first.startsWith('"') || first.startsWith("'")) first = first.slice(1);
  if (first.endsWith('"') || first.endsWith("'")) first = first.slice(0, -1);
  return PROGRAM_NAMES.has(first.toLowerCase());
}

/** For text typed into the URL field. */
export function startsWithCurl(text: string): boolean {
  return /^curl\s/i.test(text.trim());
}

function row(key: string, value: string): KeyValueRow {
  return { key, value, enabled: true };
}

/** The data pieces as curl joins them: "&" between pieces, nothing before a --json piece. */
function joinData(pieces: readonly DataPiece[]): string {
  return pieces.map((piece, index) => (index === 0 || piece.json ? "" : "&") + piece.text).join("");
}

/** Form rows carry text that is encoded again when sent; they serve only when that gives back the same bytes. */
function readsAsRows(text: string): boolean {
  return encodeFormRows(parseFormText(text)) === text;
}

function queryRows(query: string): KeyValueRow[] {
  return splitQuery(query, decodeQueryPart).map((pair) => row(pair.key, pair.value));
}

interface Target {
  url: string;
  params: KeyValueRow[];
}

/**
 * The URL and its query rows. Rows hold decoded text and are encoded once
 * when sent; when that would not give back the query exactly as curl sends
 * it, the query stays in the URL as written.
 */
function target(written: string, collected: Collected, queryData: string | null): Target {
  const withoutFragment = written.split("#", 1)[0] as string;
  const question = withoutFragment.indexOf("?");
  const base = question < 0 ? withoutFragment : withoutFragment.slice(0, question);
  const pieces = question < 0 || question === withoutFragment.length - 1 ? [] : [withoutFragment.slice(question + 1)];
  if (queryData !== null && queryData !== "") pieces.push(queryData);
  pieces.push(...collected.urlQuery.filter((piece) => piece !== ""));
  if (pieces.length === 0) return { url: question < 0 ? base : `${base}?`, params: [] };
  // curl reads data moved into the query as part of the URL, so a "#" in it starts a fragment.
  const query = pieces.join("&").split("#", 1)[0] as string;
  const rows = queryRows(query);
  if (encodeFormRows(rows) === query) return { url: base, params: rows };
  return { url: `${base}?${query}`, params: [] };
}

function contentType(headers: readonly KeyValueRow[]): string | null {
  const header = headers.find((candidate) => candidate.key.toLowerCase() === "content-type");
  return header ? (header.value.split(";", 1)[0] ?? "").trim().toLowerCase() : null;
}

function isJsonType(type: string | null): boolean {
  return type === "application/json" || type === "text/json" || (type?.endsWith("+json") ?? false);
}

/** The body, and whether curl's default type must be given as a header row for it to go out the same. */
function body(
  collected: Collected,
  headers: readonly KeyValueRow[],
  text: string,
): { body: RequestBody; label: boolean } {
  const type = contentType(headers);
  const removed = collected.removedHeaders.includes("content-type");
  let mode: BodyMode;
  if (collected.json || isJsonType(type)) mode = "json";
  else if (removed) mode = "raw";
  else if (type === null || type === CURL_DEFAULT_TYPE) mode = readsAsRows(text) ? "urlencoded" : "raw";
  else if (type.startsWith("multipart/form-data")) mode = readsAsRows(text) ? "form" : "raw";
  else mode = "raw";
  return { body: { mode, content: text }, label: mode === "raw" && type === null && !removed };
}

function addIfMissing(headers: KeyValueRow[], key: string, value: string): void {
  const lower = key.toLowerCase();
  if (!headers.some((header) => header.key.toLowerCase() === lower)) headers.push(row(key, value));
}

function methodOf(collected: Collected, sendsBody: boolean): string {
  // An empty -X would leave the request without a method; it counts as not given.
  if (collected.method?.trim()) return collected.method.toUpperCase();
  if (collected.head) return "HEAD";
  if (collected.upload) return "PUT";
  return sendsBody ? "POST" : "GET";
}

export function parseCurl(text: string): CurlImport {
  const words = commandWords(text);
  const program = words?.[0];
  if (!words || program === undefined || !PROGRAM_NAMES.has(program.toLowerCase())) {
    return { ok: false, message: CURL_UNREADABLE };
  }
  const collected = walk(words);
  const first = collected.urls[0];
  if (first === undefined || first === "") return { ok: false, message: CURL_NO_URL };

  const headers = collected.headers.map((header) => row(header.key, header.value));
  // Several -b are sent as one Cookie header.
  if (collected.cookies.length > 0) headers.push(row("Cookie", collected.cookies.join(";")));
  if (collected.json) {
    addIfMissing(headers, "Content-Type", "application/json");
    addIfMissing(headers, "Accept", "application/json");
  }

  const data = joinData(collected.data);
  const hasData = collected.data.length > 0 || collected.dataFromFile;
  const toQuery = collected.get;
  const { url, params } = target(first, collected, toQuery ? data : null);

  // One file named alone (-d @file, --data-binary @file) is a file body; data
  // mixed with files, or read from standard input, is not there to take.
  const lone = collected.data.length === 0 && collected.dataFiles.length === 1 ? collected.dataFiles[0] : undefined;
  const fileData = lone !== undefined && lone !== "" && lone !== "-" ? lone : null;
  if (collected.dataFiles.length > 0 && fileData === null) collected.warn(FILE_READ_WARNING);

  let requestBody: RequestBody = { mode: "none", content: "" };
  if (collected.formRows.length > 0) {
    requestBody = withFormRows("form", collected.formRows);
  } else if (collected.uploadFile !== null) {
    requestBody = { mode: "file", content: "", src: collected.uploadFile };
  } else if (fileData !== null && !toQuery) {
    requestBody = { mode: "file", content: "", src: fileData };
    // curl labels data as a form unless told otherwise.
    if (!collected.removedHeaders.includes("content-type")) addIfMissing(headers, "Content-Type", CURL_DEFAULT_TYPE);
  } else if (hasData && !toQuery) {
    // Data read from a file is not there: the body keeps its kind and is left empty.
    const built = body(collected, headers, collected.dataFromFile ? "" : data);
    requestBody = built.body;
    if (built.label) headers.push(row("Content-Type", CURL_DEFAULT_TYPE));
  }

  const sendsBody = (hasData && !toQuery) || collected.form;
  const given = givenAuth(collected, headers);
  const withAuth = authFromHeaders(given.headers, given.auth);
  return {
    ok: true,
    method: methodOf(collected, sendsBody),
    url,
    params,
    headers: withAuth.headers,
    body: requestBody,
    auth: withAuth.auth,
    ignored: collected.ignored,
    warnings: collected.warnings,
    ...(Object.keys(collected.settings).length > 0 ? { settings: collected.settings } : {}),
  };
}
