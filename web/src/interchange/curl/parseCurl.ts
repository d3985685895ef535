// Reads one cURL command line into the fields of a request. Nothing is sent
// or executed; options that cannot be carried over are reported, never fatal.
import type { Auth, BodyMode, KeyValueRow, RequestBody } from "../../model/documents";
import type { CurlImport } from "../../model/importResult";
import { encodeUriComponent, splitQuery } from "../text";
import {
  DATA_OPTIONS,
  GET_SWITCHES,
  HEAD_SWITCHES,
  IGNORED_SWITCHES,
  IGNORED_WITH_VALUE,
  VALUE_OPTIONS,
  VERBATIM_DATA_OPTIONS,
  isSwitch,
} from "./options";
import { commandWords } from "./words";

export const CURL_UNREADABLE = "This cURL command could not be parsed.";
export const CURL_NO_URL = "This cURL command has no URL.";
export const FILE_READ_WARNING = "file reads are not imported";

const PROGRAM_NAMES = new Set(["curl", "curl.exe"]);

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

interface Word {
  name: string;
  inline: string | undefined;
}

function splitOption(word: string): Word {
  if (word.startsWith("--")) {
    const at = word.indexOf("=");
    return at < 0 ? { name: word, inline: undefined } : { name: word.slice(0, at), inline: word.slice(at + 1) };
  }
  if (word.startsWith("-") && word.length > 2 && VALUE_OPTIONS.has(word.slice(0, 2))) {
    return { name: word.slice(0, 2), inline: word.slice(2) };
  }
  return { name: word, inline: undefined };
}

function row(key: string, value: string): KeyValueRow {
  return { key, value, enabled: true };
}

function headerRow(text: string): KeyValueRow {
  const at = text.indexOf(":");
  return at < 0 ? row(text.trim(), "") : row(text.slice(0, at).trim(), text.slice(at + 1).trim());
}

function basicAuth(username: string, password: string): Auth {
  return { type: "basic", username, password, hasValue: true, secretEdit: "set" };
}

/** What the walk over the words collects before the request is put together. */
class Collected {
  method: string | null = null;
  head = false;
  query = false;
  verbatim = false;
  json = false;
  fileRead = false;
  urls: string[] = [];
  headers: KeyValueRow[] = [];
  data: string[] = [];
  auth: Auth = { type: "none" };
  ignored: string[] = [];
  warnings: string[] = [];

  takeData(option: string, value: string): void {
    if (VERBATIM_DATA_OPTIONS.has(option)) this.verbatim = true;
    if (option === "--json") this.json = true;
    if (value.startsWith("@") && !value.startsWith("@@")) {
      this.fileRead = true;
      if (!this.warnings.includes(FILE_READ_WARNING)) this.warnings.push(FILE_READ_WARNING);
      return;
    }
    const text = value.startsWith("@@") ? value.slice(1) : value;
    this.data.push(option === "--data-urlencode" ? urlencodeData(text) : text);
  }

  takeValue(option: string, value: string): void {
    if (IGNORED_WITH_VALUE.has(option)) this.ignored.push(option);
    else if (option === "-X" || option === "--request") this.method = value;
    else if (option === "-H" || option === "--header") this.headers.push(headerRow(value));
    else if (DATA_OPTIONS.has(option)) this.takeData(option, value);
    else if (option === "-u" || option === "--user") {
      const at = value.indexOf(":");
      this.auth = at < 0 ? basicAuth(value, "") : basicAuth(value.slice(0, at), value.slice(at + 1));
    } else if (option === "--url") this.urls.push(value);
    else if (option === "-A" || option === "--user-agent") this.headers.push(row("User-Agent", value));
    else if (option === "-e" || option === "--referer") this.headers.push(row("Referer", value));
    else if (option === "-b" || option === "--cookie") {
      // A value without "=" names a cookie file, which is not read.
      if (value.includes("=")) this.headers.push(row("Cookie", value));
      else this.ignored.push(option);
    }
  }

  takeSwitch(name: string): void {
    if (GET_SWITCHES.has(name)) this.query = true;
    else if (HEAD_SWITCHES.has(name)) this.head = true;
    else if (IGNORED_SWITCHES.has(name)) this.ignored.push(name);
  }
}

function urlencodeData(text: string): string {
  const at = text.indexOf("=");
  return at < 0 ? encodeUriComponent(text) : text.slice(0, at + 1) + encodeUriComponent(text.slice(at + 1));
}

function walk(words: readonly string[]): Collected {
  const collected = new Collected();
  for (let i = 1; i < words.length; i += 1) {
    const word = words[i] as string;
    const { name, inline } = splitOption(word);
    if (inline === undefined && isSwitch(name)) {
      collected.takeSwitch(name);
    } else if (VALUE_OPTIONS.has(name)) {
      let value = inline;
      if (value === undefined) {
        i += 1;
        if (i >= words.length) break;
        value = words[i] as string;
      }
      collected.takeValue(name, value);
    } else if (!word.startsWith("-")) {
      collected.urls.push(word);
    }
  }
  return collected;
}

function contentType(headers: readonly KeyValueRow[]): string {
  const header = headers.find((candidate) => candidate.key.toLowerCase() === "content-type");
  return (header?.value.split(";", 1)[0] ?? "").trim().toLowerCase();
}

function bodyMode(collected: Collected): BodyMode {
  const type = contentType(collected.headers);
  if (collected.json || type === "application/json" || type === "text/json" || type.endsWith("+json")) return "json";
  if (type === "application/x-www-form-urlencoded") return "urlencoded";
  if (type.startsWith("multipart/form-data")) return "form";
  if (collected.verbatim) return "raw";
  return "urlencoded";
}

function queryRows(query: string): KeyValueRow[] {
  return splitQuery(query).map((pair) => row(pair.key, pair.value));
}

function addIfMissing(headers: KeyValueRow[], key: string, value: string): void {
  const lower = key.toLowerCase();
  if (!headers.some((header) => header.key.toLowerCase() === lower)) headers.push(row(key, value));
}

/** Basic credentials from a header value; text that does not decode becomes the password as written. */
function basicFromHeader(encoded: string): Auth {
  let decoded: string;
  try {
    decoded = atob(encoded);
  } catch {
    return basicAuth("", encoded);
  }
  const at = decoded.indexOf(":");
  return at < 0 ? basicAuth("", encoded) : basicAuth(decoded.slice(0, at), decoded.slice(at + 1));
}

/** Takes the authorisation out of the header rows; the first one found wins. */
export function authFromHeaders(headers: readonly KeyValueRow[], start: Auth): { auth: Auth; headers: KeyValueRow[] } {
  let auth = start;
  const kept: KeyValueRow[] = [];
  for (const header of headers) {
    if (header.key.toLowerCase() !== "authorization") {
      kept.push(header);
      continue;
    }
    if (auth.type !== "none") continue;
    const value = header.value;
    const scheme = value.slice(0, 7).toLowerCase();
    if (scheme === "bearer ") {
      auth = { type: "bearer", token: value.slice(7).trim(), hasValue: true, secretEdit: "set" };
    } else if (scheme.startsWith("basic ")) {
      auth = basicFromHeader(value.slice(6).trim());
    } else {
      kept.push(header);
    }
  }
  return { auth, headers: kept };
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

  const target = first.split("#", 1)[0] as string;
  const question = target.indexOf("?");
  const url = question < 0 ? target : target.slice(0, question);
  const params = question < 0 ? [] : queryRows(target.slice(question + 1));

  let body: RequestBody = { mode: "none", content: "" };
  if (collected.data.length > 0 && !collected.fileRead) {
    const joined = collected.data.join(collected.verbatim ? "" : "&");
    if (collected.query) params.push(...queryRows(joined));
    else body = { mode: bodyMode(collected), content: joined };
  }

  const headers = [...collected.headers];
  if (collected.json) {
    addIfMissing(headers, "Content-Type", "application/json");
    addIfMissing(headers, "Accept", "application/json");
  }

  // An empty -X would leave the request without a method; it counts as not given.
  const given = collected.method?.trim() ? collected.method : null;
  const method = (given ?? (collected.head ? "HEAD" : body.mode === "none" ? "GET" : "POST")).toUpperCase();
  const withAuth = authFromHeaders(headers, collected.auth);

  return {
    ok: true,
    method,
    url,
    params,
    headers: withAuth.headers,
    body,
    auth: withAuth.auth,
    ignored: collected.ignored,
    warnings: collected.warnings,
  };
}
