// A HAR entry's recorded response as a history entry of the request it
// belongs to, marked as recorded. No secret enters the history: the
// authorisation and cookie headers of the request stay out of its snapshot.
import type { HistoryEntry, RecordedResponse, RequestSnapshot, SavedRequest } from "../../model/documents";
import { isRecord, member, readText } from "../text";

/** A recorded body is kept up to this size, like a request body; a larger one is left out. */
export const MAX_RECORDED_BODY = 1_048_576;
export const BODY_LEFT_OUT = "The recorded response body is larger than 1 MB and is not kept.";

const SNAPSHOT_SECRET_HEADERS = new Set(["authorization", "cookie", "proxy-authorization"]);

/** HAR timing names and the phases they are shown as; -1 means the phase did not happen. */
const PHASES: [string, string][] = [
  ["dns", "DNS"],
  ["connect", "Connect"],
  ["ssl", "TLS"],
  ["wait", "Waiting"],
  ["receive", "Download"],
];

function milliseconds(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null;
}

function phasesOf(timings: unknown): RecordedResponse["phases"] {
  const phases: RecordedResponse["phases"] = [];
  const ssl = milliseconds(member(timings, "ssl"));
  for (const [key, name] of PHASES) {
    let ms = milliseconds(member(timings, key));
    // HAR counts the TLS handshake inside `connect`; shown apart, it is taken out of it.
    if (key === "connect" && ms !== null && ssl !== null) ms = Math.max(0, ms - ssl);
    if (ms !== null) phases.push({ name, ms: Math.round(ms * 1000) / 1000 });
  }
  return phases;
}

function completedAt(entry: Record<string, unknown>, timeMs: number): string {
  const started = Date.parse(readText(entry.startedDateTime));
  return new Date(Number.isNaN(started) ? 0 : started + timeMs).toISOString();
}

export interface RecordedEntry {
  entry: HistoryEntry;
  bodyLeftOut: boolean;
}

export function recordedEntry(
  har: Record<string, unknown>,
  request: SavedRequest,
  id: string,
  includeCookies: boolean,
): RecordedEntry | null {
  const response = member(har, "response");
  if (!isRecord(response)) return null;
  const status = typeof response.status === "number" && Number.isInteger(response.status) ? response.status : 0;
  const timeMs = Math.round(milliseconds(har.time) ?? 0);
  const content = member(response, "content");
  const text = readText(member(content, "text"));
  const bodyLeftOut = text.length > MAX_RECORDED_BODY;
  const size = milliseconds(member(content, "size")) ?? milliseconds(response.bodySize) ?? text.length;
  const headers = (Array.isArray(response.headers) ? response.headers : [])
    .filter(isRecord)
    .map((header) => ({ name: readText(header.name).toLowerCase(), value: readText(header.value) }))
    .filter((header) => includeCookies || header.name !== "set-cookie");
  const recorded: RecordedResponse = {
    headers,
    body: bodyLeftOut ? "" : text,
    encoding: readText(member(content, "encoding")).toLowerCase() === "base64" && !bodyLeftOut ? "base64" : "utf-8",
    phases: phasesOf(har.timings),
  };
  const snapshot: RequestSnapshot = {
    method: request.method,
    url: request.url,
    params: request.params.map((row) => ({ ...row })),
    headers: request.headers
      .filter((row) => !SNAPSHOT_SECRET_HEADERS.has(row.key.toLowerCase()))
      .map((row) => ({ ...row })),
    body: { mode: request.body.mode, content: request.body.content },
    auth: { type: "none" },
  };
  const entry: HistoryEntry = {
    id,
    userId: "",
    workspaceId: "",
    requestId: request.id,
    status,
    timeMs,
    sizeBytes: Math.round(size),
    snapshot,
    at: completedAt(har, timeMs),
    recorded,
  };
  return { entry, bodyLeftOut };
}
