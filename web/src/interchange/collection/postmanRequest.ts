// One Postman request item turned into the fields of a saved request, with
// the checks that leave it out when it breaks a limit.
import { withFormRows } from "../../model/body";
import type { Auth, KeyValueRow, RequestBody } from "../../model/documents";
import { isRecord, member, readText } from "../text";
import {
  hasReservedReference,
  isMethod,
  MAX_BODY,
  MAX_ROW_KEY,
  MAX_ROW_VALUE,
  MAX_ROWS,
  MAX_SECRET,
  MAX_URL,
  Reason,
} from "./limits";
import { readRow } from "./postmanValues";

/** Reasons found while reading; the request itself still comes in. */
export type NoteFailure = (reason: string) => void;

export function readHeaders(value: unknown): KeyValueRow[] {
  if (!Array.isArray(value)) return [];
  const rows: KeyValueRow[] = [];
  for (const entry of value) {
    if (isRecord(entry)) rows.push(readRow(entry));
    else if (typeof entry === "string" && entry.indexOf(":") >= 1) {
      const at = entry.indexOf(":");
      rows.push({ key: entry.slice(0, at).trim(), value: entry.slice(at + 1).trim(), enabled: true });
    }
  }
  return rows;
}

/** A file field's path: Postman writes one text, or a list of them of which the first is taken. */
function fileSource(value: unknown): string {
  return readText(Array.isArray(value) ? value[0] : value).trim();
}

function withContentType(row: KeyValueRow, entry: Record<string, unknown>): KeyValueRow {
  const type = readText(member(entry, "contentType")).trim();
  return type === "" ? row : { ...row, contentType: type };
}

export function readBody(value: unknown, note: NoteFailure): RequestBody {
  if (!isRecord(value)) return { mode: "none", content: "" };
  const mode = readText(member(value, "mode"));
  if (mode === "") return { mode: "none", content: "" };
  if (mode === "raw") {
    const language = readText(member(member(member(value, "options"), "raw"), "language")).toLowerCase();
    const raw = member(value, "raw");
    return { mode: language === "json" ? "json" : "raw", content: typeof raw === "string" ? raw : "" };
  }
  if (mode === "urlencoded" || mode === "formdata") {
    const entries = member(value, mode);
    const rows: KeyValueRow[] = [];
    for (const entry of Array.isArray(entries) ? entries : []) {
      if (!isRecord(entry)) continue;
      if (readText(member(entry, "type")).toLowerCase() !== "file") {
        rows.push(withContentType(readRow(entry), entry));
        continue;
      }
      // Only the path comes in; a file field without one has nothing to send.
      const src = fileSource(member(entry, "src"));
      if (src === "" || mode === "urlencoded") note(Reason.fileField);
      else rows.push(withContentType({ ...readRow(entry), value: "", type: "file", src }, entry));
    }
    return withFormRows(mode === "formdata" ? "form" : "urlencoded", rows);
  }
  if (mode === "file") {
    const src = fileSource(member(member(value, "file"), "src"));
    if (src !== "") return { mode: "file", content: "", src };
  }
  if (mode === "graphql") return readGraphql(member(value, "graphql"));
  note(Reason.bodyMode);
  return { mode: "none", content: "" };
}

/** Collections write the variables as text; some writers give an object, kept as its JSON. */
function readGraphql(value: unknown): RequestBody {
  const variables = member(value, "variables");
  return {
    mode: "graphql",
    content: readText(member(value, "query")),
    graphql: {
      variables: isRecord(variables) ? JSON.stringify(variables, null, 2) : readText(variables),
      operationName: readText(member(value, "operationName")),
    },
  };
}

/** Rows the authorisation already carries are left out, so it is not sent twice. */
export function withoutAuthRows(
  auth: Auth,
  query: KeyValueRow[],
  headers: KeyValueRow[],
): { query: KeyValueRow[]; headers: KeyValueRow[] } {
  if (
    ["basic", "bearer", "digest", "ntlm", "awsv4"].includes(auth.type) ||
    (auth.type === "oauth2" && auth.tokenIn === "header")
  ) {
    return { query, headers: headers.filter((row) => row.key.toLowerCase() !== "authorization") };
  }
  if (auth.type === "apikey" && auth.key !== "") {
    const name = auth.key.toLowerCase();
    const keep = (row: KeyValueRow) => row.key.toLowerCase() !== name;
    return auth.in === "query" ? { query: query.filter(keep), headers } : { query, headers: headers.filter(keep) };
  }
  return { query, headers };
}

export interface RequestFields {
  method: string;
  url: string;
  params: KeyValueRow[];
  pathVariables?: KeyValueRow[];
  headers: KeyValueRow[];
  body: RequestBody;
  /** The authorisation's secrets (`authSecrets`). */
  secrets: readonly string[];
}

function rowsBreach(rows: readonly KeyValueRow[], tooMany: string, tooLong: string): string | null {
  if (rows.length > MAX_ROWS) return tooMany;
  for (const row of rows) if (row.key.length > MAX_ROW_KEY || row.value.length > MAX_ROW_VALUE) return tooLong;
  for (const row of rows) if (hasReservedReference(row.key) || hasReservedReference(row.value)) return Reason.reserved;
  return null;
}

/** The first limit the request breaks, in the order they are checked, or null. */
export function requestBreach(fields: RequestFields): string | null {
  if (!isMethod(fields.method)) return Reason.method;
  if (fields.url.length > MAX_URL) return Reason.urlTooLong;
  const variables = fields.body.graphql?.variables ?? "";
  if (fields.body.content.length + variables.length > MAX_BODY) return Reason.bodyTooLarge;
  // Path variables are parameters of the URL too, held to the same bounds.
  const params =
    rowsBreach(fields.params, Reason.tooManyParams, Reason.paramTooLong) ??
    rowsBreach(fields.pathVariables ?? [], Reason.tooManyParams, Reason.paramTooLong);
  if (params) return params;
  const headers = rowsBreach(fields.headers, Reason.tooManyHeaders, Reason.headerTooLong);
  if (headers) return headers;
  if ([fields.url, fields.body.content, variables, ...fields.secrets].some(hasReservedReference))
    return Reason.reserved;
  if (fields.secrets.some((secret) => secret.length > MAX_SECRET)) return Reason.secretTooLong;
  return null;
}
