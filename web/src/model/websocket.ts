// The WebSocket request kind: what a saved request of this kind keeps beside
// the URL, headers and auth it shares with HTTP requests, the records of a
// connection as they cross the bridge, and the pure rules of its editor.

/** How a message draft is written and sent. */
export type SocketFormat = "text" | "json" | "binary";

/** A message kept with the request, to send again. */
export interface SocketMessageDraft {
  id: string;
  name: string;
  format: SocketFormat;
  /** Text and JSON as typed; binary as base64. Empty for a binary read from `file`. */
  content: string;
  /** Binary only: a file whose bytes are sent, read by the core when sent. */
  file?: string;
}

/** What a WebSocket request keeps; absent parts read as empty. */
export interface WebSocketParts {
  protocols: string[];
  /** The message being written, and the drafts kept. */
  compose: SocketMessageDraft;
  saved: SocketMessageDraft[];
}

export type RequestKind = "http" | "websocket";

export const SOCKET_SCHEME = /^wss?:\/\//i;

/** What the tree, the tabs and quick open show in place of a method: "WS" for a WebSocket request. */
export function methodShown(request: { method: string; kind?: RequestKind | "websocket" }): string {
  return request.kind === "websocket" ? "WS" : request.method;
}

export function emptyCompose(id = "compose"): SocketMessageDraft {
  return { id, name: "", format: "text", content: "" };
}

export function socketPartsOf(draft: { websocket?: WebSocketParts }): WebSocketParts {
  return draft.websocket ?? { protocols: [], compose: emptyCompose(), saved: [] };
}

/** The subprotocols as the user lists them: by commas or spaces, blanks dropped, each once. */
export function protocolsFromText(text: string): string[] {
  return [...new Set(text.split(/[\s,]+/).filter((item) => item !== ""))];
}

/** Why a draft cannot be sent as it stands, or null. */
export function messageProblem(message: SocketMessageDraft): string | null {
  if (message.format === "json") {
    if (message.content.trim() === "") return "Write the JSON to send.";
    try {
      JSON.parse(message.content);
    } catch (error) {
      return `The message is not valid JSON: ${error instanceof Error ? error.message : String(error)}.`;
    }
    return null;
  }
  if (message.format === "binary") {
    if (message.file) return null;
    const compact = message.content.replace(/\s+/g, "");
    if (compact === "") return "Give the bytes as base64, or choose a file.";
    if (!/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(compact))
      return "The bytes are not valid base64.";
  }
  return null;
}

/** What crosses to the core's SocketSend. */
export type SocketOutgoing =
  | { kind: "text"; text: string }
  | { kind: "ping"; text: string }
  | { kind: "binary"; base64: string }
  | { kind: "binary"; file: string };

export function outgoingOf(message: SocketMessageDraft): SocketOutgoing {
  if (message.format !== "binary") return { kind: "text", text: message.content };
  if (message.file) return { kind: "binary", file: message.file };
  return { kind: "binary", base64: message.content.replace(/\s+/g, "") };
}

/** What the core's SocketOpen takes. */
export interface SocketConnection {
  id: string;
  url: string;
  headers: { name: string; value: string }[];
  protocols: string[];
  transport?: unknown;
}

/** The "socket-open" event: the server's answer to the handshake. */
export interface SocketOpened {
  status: number;
  headers: { name: string; value: string }[];
  protocol: string;
  tls: string;
}

export type SocketEntryKind = "text" | "binary" | "ping" | "pong";

/** One message of the log as the core reports it. */
export interface SocketEntry {
  incoming: boolean;
  kind: SocketEntryKind;
  /** Milliseconds since the Unix epoch. */
  at: number;
  /** In bytes. */
  size: number;
  text?: string;
  base64?: string;
}

/** The "socket-messages" event: one batch, in order. */
export interface SocketBatch {
  messages: SocketEntry[];
}

/** How SocketOpen answers once the connection is over. */
export interface SocketEnded {
  code: number;
  reason: string;
  byServer: boolean;
  error?: string;
}

const HEX_LIMIT = 4096;

/** The bytes of base64 text as spaced hex pairs, the first HEX_LIMIT bytes at most. */
export function hexOf(base64: string): string {
  const binary = atob(base64);
  const shown = Math.min(binary.length, HEX_LIMIT);
  const pairs: string[] = [];
  for (let index = 0; index < shown; index += 1) pairs.push(binary.charCodeAt(index).toString(16).padStart(2, "0"));
  return pairs.join(" ") + (binary.length > shown ? " …" : "");
}

/** What a log row shows of an entry: text as it is, binary as hex. */
export function entryText(entry: SocketEntry): string {
  if (entry.text !== undefined) return entry.text;
  return entry.base64 ? hexOf(entry.base64) : "";
}

/** The sentence under the log once a connection has ended. */
export function endedSentence(ended: SocketEnded): string {
  const who = ended.byServer ? "The server closed the connection" : "Disconnected";
  const reason = ended.reason ? `: ${ended.reason}` : "";
  return `${who} (${ended.code}${reason}).`;
}

/** Where a tab's connection stands. */
export type SocketStatus =
  | { phase: "connecting" }
  | { phase: "open"; opened: SocketOpened }
  | { phase: "closing"; opened: SocketOpened }
  | { phase: "closed"; ended: SocketEnded }
  | { phase: "failed"; message: string };

export function isLive(status: SocketStatus | undefined): boolean {
  return status?.phase === "connecting" || status?.phase === "open" || status?.phase === "closing";
}
