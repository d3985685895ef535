// One recorded HAR request as the parts of a saved request: headers without
// HTTP/2 pseudo-headers (and without cookies unless asked for), the
// authorisation taken out of its header, and the post data by its MIME type.
import { withFormRows } from "../../model/body";
import type { Auth, KeyValueRow, RequestBody } from "../../model/documents";
import { parseFormText } from "../../model/formCodec";
import { Reason } from "../collection/limits";
import { authFromHeaders } from "../curl/parseCurl";
import { decodeQueryPart, isRecord, member, readText, splitQuery } from "../text";

const BINARY_BODY = "binary bodies are not imported";

/** Control characters other than tab and line ends, or a replaced byte, mark data that is not text. */
function hasBinaryCharacters(text: string): boolean {
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if ((code < 0x20 && code !== 0x09 && code !== 0x0a && code !== 0x0d) || code === 0xfffd) return true;
  }
  return false;
}

/** Headers the engine writes itself from the request it sends. */
const ENGINE_HEADERS = new Set(["content-length", "host", "connection"]);

export interface HarRequestParts {
  method: string;
  url: string;
  host: string;
  path: string;
  params: KeyValueRow[];
  headers: KeyValueRow[];
  body: RequestBody;
  auth: Auth;
  /** A cookie header was left out. */
  droppedCookies: boolean;
}

function nameValueRows(value: unknown): { key: string; value: string }[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isRecord).map((entry) => ({ key: readText(entry.name), value: readText(entry.value) }));
}

function splitUrl(text: string): { url: string; host: string; path: string; params: KeyValueRow[] } {
  const target = text.trim().split("#", 1)[0] as string;
  const question = target.indexOf("?");
  const url = question < 0 ? target : target.slice(0, question);
  const params =
    question < 0
      ? []
      : splitQuery(target.slice(question + 1), decodeQueryPart).map((pair) => ({ ...pair, enabled: true }));
  try {
    const parsed = new URL(url);
    return { url, host: parsed.host, path: parsed.pathname, params };
  } catch {
    return { url, host: "", path: url, params };
  }
}

function isBinary(postData: Record<string, unknown>, text: string): boolean {
  return readText(postData.encoding).toLowerCase() === "base64" || hasBinaryCharacters(text);
}

function readPostData(postData: unknown, note: (reason: string) => void): RequestBody {
  if (!isRecord(postData)) return { mode: "none", content: "" };
  const mime = readText(postData.mimeType).split(";", 1)[0]?.trim().toLowerCase() ?? "";
  const text = readText(postData.text);
  const params = Array.isArray(postData.params) ? postData.params.filter(isRecord) : [];
  const formLike = mime === "application/x-www-form-urlencoded" || mime === "multipart/form-data";
  if (formLike && params.length > 0) {
    const rows: KeyValueRow[] = [];
    for (const param of params) {
      if (param.fileName !== undefined) note(Reason.fileField);
      else rows.push({ key: readText(param.name), value: readText(param.value), enabled: true });
    }
    return withFormRows(mime === "multipart/form-data" ? "form" : "urlencoded", rows);
  }
  if (text === "") return { mode: "none", content: "" };
  if (isBinary(postData, text)) {
    note(BINARY_BODY);
    return { mode: "none", content: "" };
  }
  if (mime === "application/x-www-form-urlencoded") return withFormRows("urlencoded", parseFormText(text));
  const json = mime === "application/json" || mime === "text/json" || mime.endsWith("+json");
  // Multipart text keeps its boundary and its Content-Type row, so it goes out as recorded.
  return { mode: json ? "json" : "raw", content: text };
}

export function readHarRequest(
  request: Record<string, unknown>,
  includeCookies: boolean,
  note: (reason: string) => void,
): HarRequestParts {
  const method = readText(member(request, "method")).trim().toUpperCase() || "GET";
  const { url, host, path, params } = splitUrl(readText(member(request, "url")));
  let droppedCookies = false;
  const rows: KeyValueRow[] = [];
  for (const header of nameValueRows(member(request, "headers"))) {
    const name = header.key.toLowerCase();
    if (name.startsWith(":") || ENGINE_HEADERS.has(name)) continue;
    if (name === "cookie" && !includeCookies) {
      droppedCookies = true;
      continue;
    }
    rows.push({ ...header, enabled: true });
  }
  const { auth, headers } = authFromHeaders(rows, { type: "none" });
  const body = readPostData(member(request, "postData"), note);
  return { method, url, host, path, params, headers, body, auth, droppedCookies };
}
