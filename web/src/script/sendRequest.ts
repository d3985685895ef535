// pm.sendRequest: the request goes to the core, which sends it through its own
// engine (with its redirect and secret rules) and answers with the response.
import type { Header } from "../model/bridgeRecords";
import { encodeFormRows } from "../model/formCodec";
import { graphqlJsonText } from "../model/graphql";
import type { ExchangeEntry, JobResponse } from "../model/scriptJob";

export interface OutgoingRequest {
  method: string;
  url: string;
  headers: Header[];
  body: string | null;
}

export type Answer = { response: JobResponse } | { error: { code: string; message: string } };

function text(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

function headersOf(given: unknown): Header[] {
  if (Array.isArray(given)) {
    return given
      .filter((row) => typeof row === "object" && row !== null && (row as { disabled?: unknown }).disabled !== true)
      .map((row: Record<string, unknown>) => ({ name: text(row.key ?? row.name), value: text(row.value) }));
  }
  if (typeof given === "object" && given !== null) {
    return Object.entries(given).map(([name, value]) => ({ name, value: text(value) }));
  }
  if (typeof given === "string") {
    return given
      .split("\n")
      .filter((line) => line.includes(":"))
      .map((line) => ({
        name: line.slice(0, line.indexOf(":")).trim(),
        value: line.slice(line.indexOf(":") + 1).trim(),
      }));
  }
  return [];
}

function rowsOf(given: unknown): { key: string; value: string; enabled: boolean }[] {
  if (Array.isArray(given)) {
    return given.map((row: Record<string, unknown>) => ({
      key: text(row.key),
      value: text(row.value),
      enabled: row.disabled !== true,
    }));
  }
  if (typeof given === "object" && given !== null) {
    return Object.entries(given).map(([key, value]) => ({ key, value: text(value), enabled: true }));
  }
  return [];
}

/** The body of a request object as collections write it, with the content type it implies. */
function bodyOf(given: unknown): { body: string | null; contentType?: string } {
  if (given === undefined || given === null) return { body: null };
  if (typeof given === "string") return { body: given };
  const body = given as Record<string, unknown>;
  switch (body.mode) {
    case "urlencoded":
      return { body: encodeFormRows(rowsOf(body.urlencoded)), contentType: "application/x-www-form-urlencoded" };
    case "formdata":
      // Form rows are sent encoded as the interface sends its form bodies.
      return { body: encodeFormRows(rowsOf(body.formdata)), contentType: "application/x-www-form-urlencoded" };
    case "raw": {
      const raw = typeof body.raw === "string" ? body.raw : JSON.stringify(body.raw ?? "");
      const language = (body.options as { raw?: { language?: unknown } } | undefined)?.raw?.language;
      return language === "json" ? { body: raw, contentType: "application/json" } : { body: raw };
    }
    case "graphql": {
      // Collections write the variables as text, scripts often as an object.
      const given = (body.graphql ?? {}) as { query?: unknown; variables?: unknown; operationName?: unknown };
      const variables =
        given.variables === undefined || given.variables === null
          ? ""
          : typeof given.variables === "string"
            ? given.variables
            : JSON.stringify(given.variables);
      const parts = { variables, operationName: text(given.operationName ?? "") };
      return { body: graphqlJsonText(text(given.query ?? ""), parts), contentType: "application/json" };
    }
    default:
      return { body: typeof body.raw === "string" ? body.raw : null };
  }
}

/** A string is a GET of that address; an object names url, method, header and body as collections do. */
export function outgoingRequest(given: unknown, fill: (text: string) => string): OutgoingRequest {
  if (typeof given !== "object" || given === null) {
    return { method: "GET", url: fill(text(given)), headers: [], body: null };
  }
  const options = given as Record<string, unknown>;
  const headers = headersOf(options.header ?? options.headers).map((header) => ({
    name: fill(header.name),
    value: fill(header.value),
  }));
  const { body, contentType } = bodyOf(options.body);
  if (contentType && !headers.some((header) => header.name.toLowerCase() === "content-type")) {
    headers.push({ name: "Content-Type", value: contentType });
  }
  return {
    method: text(options.method || "GET").toUpperCase(),
    url: fill(text(options.url)),
    headers,
    body: body === null ? null : fill(body),
  };
}

export const EXCHANGE_BODY_LIMIT = 64 * 1024;

export function exchangeEntry(request: OutgoingRequest, answer: Answer): ExchangeEntry {
  const entry: ExchangeEntry = { kind: "exchange", request };
  if ("error" in answer) entry.error = answer.error;
  else {
    const { status, headers, body, durationMs, sizeBytes, encoding } = answer.response;
    const shown = encoding === "base64" ? `(${sizeBytes} bytes of binary data)` : body.slice(0, EXCHANGE_BODY_LIMIT);
    entry.response = { status, headers, body: shown, durationMs, sizeBytes };
  }
  return entry;
}
