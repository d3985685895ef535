// A WebSocket draft as the core's SocketOpen takes it: the URL, headers and
// auth prepared as for an HTTP request (variables filled, auth applied; the
// draft's auth already resolved where it inherits), the subprotocols and the
// transport settings beside them.
import type { RequestDraft } from "../../model/documents";
import type { TransportSettings } from "../../model/transport";
import { SOCKET_SCHEME, type SocketConnection, socketPartsOf } from "../../model/websocket";
import { ENTER_URL, type Prepared, prepareRequest } from "../prepare";
import { transportRecordOf } from "../transport";
import type { VariableSources } from "../variables";

export const SOCKET_URL_NEEDED = "A WebSocket URL starts with ws:// or wss://, like ws://localhost:8080.";
export const SOCKET_AUTH_UNSUPPORTED =
  "Digest, NTLM and AWS Signature are not offered for WebSocket connections. Choose another authorisation.";

/** The kinds the core works out against the server's answer or signs per request: an upgrade has none of that. */
const ENGINE_AUTHS = new Set(["digest", "ntlm", "awsv4"]);

const ANY_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:\/\//;

export function prepareSocket(
  draft: RequestDraft,
  sources: VariableSources,
  transport: TransportSettings,
  id: string,
): Prepared<SocketConnection> {
  if (draft.url.trim() === "") return { ok: false, message: ENTER_URL };
  if (ENGINE_AUTHS.has(draft.auth.type)) return { ok: false, message: SOCKET_AUTH_UNSUPPORTED };
  // A URL typed without a scheme is a ws:// one here, as it is an http:// one for a request.
  const url = ANY_SCHEME.test(draft.url.trim()) ? draft.url : `ws://${draft.url.trim()}`;
  const prepared = prepareRequest({ ...draft, url, method: "GET", body: { mode: "none", content: "" } }, sources);
  if (!prepared.ok) return prepared;
  if (!SOCKET_SCHEME.test(prepared.value.url)) return { ok: false, message: SOCKET_URL_NEEDED };
  return {
    ok: true,
    value: {
      id,
      url: prepared.value.url,
      headers: prepared.value.headers,
      protocols: socketPartsOf(draft).protocols,
      transport: transportRecordOf(draft.settings, transport, prepared.value.url),
    },
  };
}
