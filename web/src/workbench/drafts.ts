// Constructors of drafts and snapshots, and the copies of their parts: a
// document made from another never shares a row, body or auth with it.
import type {
  Auth,
  AuthType,
  KeyValueRow,
  OAuth2Auth,
  RequestBody,
  RequestDraft,
  RequestSnapshot,
  SavedRequest,
  Script,
  ScriptPhase,
  Scripts,
  SecretValue,
} from "../model/documents";
import type { RequestSettings } from "../model/transport";
import { emptyCompose, socketPartsOf } from "../model/websocket";

export function copyRow(row: KeyValueRow): KeyValueRow {
  return { ...row };
}

export function copyRows(rows: readonly KeyValueRow[]): KeyValueRow[] {
  return rows.map(copyRow);
}

/** A copy of the optional path variables: present only when the source has some. */
export function copyPathVariables(source: { pathVariables?: KeyValueRow[] }): { pathVariables?: KeyValueRow[] } {
  return source.pathVariables && source.pathVariables.length > 0
    ? { pathVariables: copyRows(source.pathVariables) }
    : {};
}

/** A copy of the optional scripts: present only when the source has them. */
export function copyScripts(source: { scripts?: Scripts }): { scripts?: Scripts } {
  if (!source.scripts) return {};
  const scripts: Scripts = {};
  for (const [phase, script] of Object.entries(source.scripts) as [ScriptPhase, Script | undefined][]) {
    if (script) scripts[phase] = { ...script };
  }
  return { scripts };
}

export function copyBody(body: RequestBody): RequestBody {
  const copy: RequestBody = body.rows ? { ...body, rows: copyRows(body.rows) } : { ...body };
  if (body.graphql) copy.graphql = { ...body.graphql };
  return copy;
}

function copySecretValue(secret: SecretValue): SecretValue {
  return { ...secret };
}

export function copyAuth(auth: Auth): Auth {
  switch (auth.type) {
    case "none":
    case "inherit":
      return { type: auth.type };
    case "awsv4":
      return { ...auth, secretKey: copySecretValue(auth.secretKey), sessionToken: copySecretValue(auth.sessionToken) };
    case "oauth2":
      return {
        ...auth,
        clientSecret: copySecretValue(auth.clientSecret),
        userPassword: copySecretValue(auth.userPassword),
        accessToken: copySecretValue(auth.accessToken),
        refreshToken: copySecretValue(auth.refreshToken),
        extraParams: copyRows(auth.extraParams),
      };
    default:
      return { ...auth };
  }
}

/** A newly set, empty secret. */
export function freshSecret(): SecretValue {
  return { value: "", hasValue: false, secretEdit: "set", secretOriginal: null };
}

/** The settings a new OAuth 2.0 authorisation starts with: PKCE code flow, the token in a Bearer header. */
export function freshOAuth2(): OAuth2Auth {
  return {
    type: "oauth2",
    grantType: "authorization_code",
    authUrl: "",
    tokenUrl: "",
    deviceUrl: "",
    clientId: "",
    clientSecret: freshSecret(),
    username: "",
    userPassword: freshSecret(),
    scope: "",
    audience: "",
    resource: "",
    extraParams: [],
    clientAuth: "basic",
    tokenIn: "header",
    headerPrefix: "Bearer",
    queryName: "access_token",
    accessToken: freshSecret(),
    refreshToken: freshSecret(),
    tokenType: "",
    expiresAt: null,
    grantedScope: "",
  };
}

/** A new record for the auth editor's type choice; the previous type's values are forgotten. */
export function freshAuth(type: AuthType): Auth {
  const secret = { hasValue: false, secretEdit: "set", secretOriginal: null } as const;
  switch (type) {
    case "none":
    case "inherit":
      return { type };
    case "bearer":
      return { type: "bearer", token: "", ...secret };
    case "basic":
      return { type: "basic", username: "", password: "", ...secret };
    case "apikey":
      return { type: "apikey", key: "", value: "", in: "header", ...secret };
    case "digest":
      return { type: "digest", username: "", password: "", ...secret };
    case "ntlm":
      return { type: "ntlm", username: "", password: "", domain: "", ...secret };
    case "awsv4":
      return {
        type: "awsv4",
        accessKey: "",
        secretKey: freshSecret(),
        sessionToken: freshSecret(),
        region: "",
        service: "",
      };
    case "oauth2":
      return freshOAuth2();
  }
}

/** A copy of the optional settings: present only when the source has them. */
export function copySettings(source: { settings?: RequestSettings }): { settings?: RequestSettings } {
  if (!source.settings) return {};
  const { clientCertificate, ...rest } = source.settings;
  return { settings: clientCertificate ? { ...rest, clientCertificate: { ...clientCertificate } } : { ...rest } };
}

export function draftSortKey(nowMs: number): string {
  return `n${nowMs}`;
}

export function blankDraft(collectionId: string, nowMs: number = Date.now()): RequestDraft {
  return {
    // Unnamed until saved: the tab and the save dialog call it by its method and path.
    name: "",
    method: "GET",
    url: "",
    params: [],
    headers: [],
    body: { mode: "none", content: "" },
    auth: { type: "inherit" },
    collectionId,
    folderId: null,
    sortKey: draftSortKey(nowMs),
    formatVersion: 1,
  };
}

/** A new WebSocket request: an HTTP draft's shape, the kind set, nothing to send yet. */
export function blankSocketDraft(collectionId: string, nowMs: number = Date.now()): RequestDraft {
  return { ...blankDraft(collectionId, nowMs), kind: "websocket", websocket: socketPartsOf({}) };
}

export function draftFromRequest(request: SavedRequest): RequestDraft {
  return {
    name: request.name,
    method: request.method,
    url: request.url,
    params: copyRows(request.params),
    ...copyPathVariables(request),
    headers: copyRows(request.headers),
    body: copyBody(request.body),
    auth: copyAuth(request.auth),
    collectionId: request.collectionId,
    folderId: request.folderId,
    sortKey: request.sortKey,
    formatVersion: request.formatVersion,
    deprecated: request.deprecated === true,
    ...(request.description === undefined ? {} : { description: request.description }),
    ...copyScripts(request),
    ...copySettings(request),
    ...copySocket(request),
  };
}

/** A WebSocket request's kind and parts, copied; nothing for an HTTP request. */
export function copySocket(source: Pick<RequestDraft, "kind" | "websocket">): Pick<RequestDraft, "kind" | "websocket"> {
  if (source.kind !== "websocket") return {};
  return { kind: "websocket", websocket: structuredClone(socketPartsOf(source)) };
}

export function draftFromSnapshot(
  snapshot: RequestSnapshot,
  collectionId: string,
  folderId: string | null,
): RequestDraft {
  return {
    name: "",
    method: snapshot.method,
    url: snapshot.url,
    params: copyRows(snapshot.params),
    ...copyPathVariables(snapshot),
    headers: copyRows(snapshot.headers),
    // A form-like body keeps only its encoded text; `formRows` reads the rows back from it.
    body: { mode: snapshot.body.mode, content: snapshot.body.content, ...graphqlOf(snapshot.body) },
    auth: copyAuth(snapshot.auth),
    ...copySettings(snapshot),
    ...copySocket(snapshot),
    collectionId,
    folderId,
    sortKey: "z",
    formatVersion: 1,
  };
}

export function snapshotOf(draft: RequestDraft): RequestSnapshot {
  return {
    method: draft.method,
    url: draft.url,
    params: copyRows(draft.params),
    ...copyPathVariables(draft),
    headers: copyRows(draft.headers),
    body: { mode: draft.body.mode, content: draft.body.content, ...graphqlOf(draft.body) },
    auth: copyAuth(draft.auth),
    ...copySettings(draft),
    ...copySocket(draft),
  };
}

/** The variables and operation name of a GraphQL body; the schema stays with the request, out of the history. */
function graphqlOf(body: Pick<RequestBody, "graphql">): Pick<RequestBody, "graphql"> {
  if (!body.graphql) return {};
  return { graphql: { variables: body.graphql.variables, operationName: body.graphql.operationName } };
}

/** The most of a request body a history entry keeps, in UTF-8 bytes. */
export const HISTORY_BODY_LIMIT = 1024 * 1024;

/** The longest start of `text` that fits in `limit` UTF-8 bytes, never ending inside a character. */
function utf8Prefix(text: string, limit: number): string {
  if (text.length * 3 <= limit) return text;
  const { read } = new TextEncoder().encodeInto(text, new Uint8Array(limit));
  return text.slice(0, read);
}

/**
 * The snapshot a history entry keeps: no auth secret ever enters the history, and no more than the first
 * megabyte of the body, so one send of a huge body cannot make the workspace too large to save.
 */
export function historySnapshotOf(draft: RequestDraft): RequestSnapshot {
  const snapshot: RequestSnapshot = { ...snapshotOf(draft), auth: { type: "none" } };
  // A certificate's passphrase is a secret, and no secret enters the history.
  if (snapshot.settings?.clientCertificate?.passphrase !== undefined) {
    const { passphrase: _dropped, ...certificate } = snapshot.settings.clientCertificate;
    snapshot.settings = { ...snapshot.settings, clientCertificate: certificate };
  }
  if (snapshot.websocket) snapshot.websocket = { ...snapshot.websocket, compose: emptyCompose(), saved: [] };
  const kept = utf8Prefix(snapshot.body.content, HISTORY_BODY_LIMIT);
  if (kept !== snapshot.body.content) snapshot.body = { ...snapshot.body, content: kept, cut: true };
  return snapshot;
}
