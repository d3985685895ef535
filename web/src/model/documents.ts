// The documents of a workspace. The core stores each one as opaque JSON and
// seals the secret fields; every field here belongs to the interface.
import type { EventLog } from "./bridgeRecords";
import type { RequestSettings } from "./transport";
import type { WebSocketParts } from "./websocket";

/** The one local workspace's id, carried by every document that has a `workspaceId`. */
export const GUEST_WORKSPACE_ID = "guest";

/** A row of query parameters, headers or a form-like body. */
export interface KeyValueRow {
  key: string;
  value: string;
  enabled: boolean;
  description?: string;
  /** Only on the rows of a body in mode "form": a text row, or a file read from disk as it is sent. */
  type?: "text" | "file";
  /** A file row's path; only the path is kept, never the file's bytes. */
  src?: string;
  /** A form row's own media type. */
  contentType?: string;
}

export type BodyMode = "none" | "json" | "form" | "urlencoded" | "raw" | "file" | "graphql";

/** What a GraphQL body holds beside its query, which is the body's `content`. */
export interface GraphqlParts {
  /** As typed: the JSON text of an object, or blank for none. */
  variables: string;
  /** Blank for none. */
  operationName: string;
  /** The schema last fetched for this request, as SDL; absent until a fetch succeeds. */
  schema?: string;
}

export interface RequestBody {
  mode: BodyMode;
  /** For the form-like modes: the encoded text of the enabled rows, kept in step with `rows`; for "graphql" the query. */
  content: string;
  /** Present only in the form-like modes. */
  rows?: KeyValueRow[];
  /** Mode "file": the path of the file sent as the body. */
  src?: string;
  /** Present only in mode "graphql". */
  graphql?: GraphqlParts;
}

/** How the stored value of a secret is to change when the document is saved. */
export type SecretEdit = "keep" | "set" | "clear";

interface SecretEditState {
  /** A secret value is stored for this field. */
  hasValue: boolean;
  secretEdit: SecretEdit;
  /** The secret as it stood before editing; absent or null when the interface does not hold it. */
  secretOriginal?: string | null;
}

export interface NoAuth {
  type: "none";
}

export interface BearerAuth extends SecretEditState {
  type: "bearer";
  token: string | null;
}

export interface BasicAuth extends SecretEditState {
  type: "basic";
  username: string;
  password: string | null;
}

export interface ApiKeyAuth extends SecretEditState {
  type: "apikey";
  /** Header or query parameter name. */
  key: string;
  value: string | null;
  in: "header" | "query";
}

/** One secret of an auth that holds several, with its own edit state. */
export interface SecretValue extends SecretEditState {
  value: string | null;
}

/** A request, folder or collection that takes its parent's authorisation; a collection has none to give. */
export interface InheritAuth {
  type: "inherit";
}

/** Digest (RFC 7616): the algorithm and quality of protection are the server's choice. */
export interface DigestAuth extends SecretEditState {
  type: "digest";
  username: string;
  password: string | null;
}

export interface NtlmAuth extends SecretEditState {
  type: "ntlm";
  username: string;
  password: string | null;
  /** Empty when the user name carries none. */
  domain: string;
}

/** AWS Signature version 4. The access key is an identifier, not a secret. */
export interface AwsSignatureAuth {
  type: "awsv4";
  accessKey: string;
  secretKey: SecretValue;
  /** Temporary credentials come with one; empty otherwise. */
  sessionToken: SecretValue;
  region: string;
  service: string;
}

export type OAuth2Grant = "authorization_code" | "client_credentials" | "password" | "device_code";

export interface OAuth2Auth {
  type: "oauth2";
  grantType: OAuth2Grant;
  /** The authorization endpoint (authorization code). */
  authUrl: string;
  tokenUrl: string;
  /** The device authorization endpoint (device code). */
  deviceUrl: string;
  clientId: string;
  clientSecret: SecretValue;
  /** The resource owner's credentials (password grant). */
  username: string;
  userPassword: SecretValue;
  scope: string;
  audience: string;
  resource: string;
  /** Sent with the authorization and token requests; servers ignore what they do not know. */
  extraParams: KeyValueRow[];
  /** How the client proves itself at the token endpoint: a Basic header, or its id and secret in the body. */
  clientAuth: "basic" | "body";
  tokenIn: "header" | "query";
  /** Written before the token in the Authorization header; empty sends the token alone. */
  headerPrefix: string;
  queryName: string;
  accessToken: SecretValue;
  refreshToken: SecretValue;
  /** As the token endpoint named it ("Bearer"); empty before the first token. */
  tokenType: string;
  /** Milliseconds since 1970; null when the token's lifetime is not known. */
  expiresAt: number | null;
  /** The scopes the server granted, when it said. */
  grantedScope: string;
}

export type Auth =
  NoAuth | InheritAuth | BearerAuth | BasicAuth | ApiKeyAuth | DigestAuth | NtlmAuth | AwsSignatureAuth | OAuth2Auth;
export type AuthType = Auth["type"];

/** An entry of the `variables` of a collection or an environment. */
export interface Variable {
  /** Only on variables made by duplicating a collection. */
  id?: string;
  /** Compared exactly: case-sensitive and untrimmed. */
  key: string;
  /** Null only when the interface does not hold the value. */
  value: string | null;
  enabled: boolean;
  secret: boolean;
  hasValue?: boolean;
  secretEdit?: SecretEdit;
  secretOriginal?: string | null;
}

/** The two moments a script runs at: before its request is sent, and once its response is in. */
export type ScriptPhase = "preRequest" | "postResponse";

export interface Script {
  source: string;
  /** Arrived with an imported collection: it runs only once the user allows the collection's scripts. */
  imported?: true;
}

/** The scripts of a collection, a folder or a request; absent reads as none. */
export type Scripts = Partial<Record<ScriptPhase, Script>>;

/**
 * Whether the scripts that arrived with a collection may run: allowed or
 * denied by the user; absent until the user was asked.
 */
export type ScriptTrust = "allowed" | "denied";

export interface Collection {
  id: string;
  workspaceId: string;
  name: string;
  sortKey?: string;
  variables: Variable[];
  seeded?: boolean;
  scripts?: Scripts;
  scriptTrust?: ScriptTrust;
  /** What its requests and folders inherit; absent reads as none. */
  auth?: Auth;
}

/** The workspace-wide variables, below every other scope; one document per workspace. */
export interface GlobalVariables {
  id: string;
  workspaceId: string;
  variables: Variable[];
}

export interface Environment {
  id: string;
  workspaceId: string;
  name: string;
  sortKey?: string;
  variables: Variable[];
  seeded?: boolean;
}

export interface CollectionFolder {
  id: string;
  collectionId: string;
  /** Null at the top level of the collection. */
  parentId: string | null;
  name: string;
  sortKey: string;
  scripts?: Scripts;
  /** What its requests and subfolders inherit; absent reads as inheriting from the parent. */
  auth?: Auth;
}

/** The editable part of a request: a tab's draft, and a saved request less its id. */
export interface RequestDraft {
  name: string;
  method: string;
  /** As typed, with references left in place and without the params. */
  url: string;
  params: KeyValueRow[];
  /** Values of the URL's `:name` and `{name}` path segments; absent reads as none. */
  pathVariables?: KeyValueRow[];
  headers: KeyValueRow[];
  body: RequestBody;
  auth: Auth;
  collectionId: string;
  folderId: string | null;
  sortKey: string;
  formatVersion: number;
  deprecated?: boolean;
  /** Free text brought in with the request (an API description's operation text), kept as it came. */
  description?: string;
  scripts?: Scripts;
  /** How it is sent, over the workspace's transport settings; absent reads as the workspace's. */
  settings?: RequestSettings;
  /** Absent for an HTTP request; a WebSocket request keeps its method "GET" and an empty body. */
  kind?: "websocket";
  /** Only on a WebSocket request. */
  websocket?: WebSocketParts;
}

export interface SavedRequest extends RequestDraft {
  id: string;
  seeded?: boolean;
}

/** The request as it was sent, before variable filling; its auth is always "none" locally. */
export interface RequestSnapshot {
  method: string;
  url: string;
  params: KeyValueRow[];
  pathVariables?: KeyValueRow[];
  headers: KeyValueRow[];
  /** `cut`: only the first HISTORY_BODY_LIMIT bytes of the body were kept. */
  body: { mode: BodyMode; content: string; cut?: true; graphql?: GraphqlParts };
  auth: Auth;
  /** The request's own settings, without a certificate's passphrase. */
  settings?: RequestSettings;
  /** A WebSocket connection's, with its subprotocols (its kept drafts stay with the request). */
  kind?: "websocket";
  websocket?: WebSocketParts;
}

/** A response kept from a recording (a HAR file) rather than received by a send from here. */
export interface RecordedResponse {
  /** Names in lower case, as the core reports a response's. */
  headers: { name: string; value: string }[];
  /** Empty when the recording held none or it was over the history's bound. */
  body: string;
  encoding: "utf-8" | "base64";
  phases: { name: string; ms: number }[];
}

export interface HistoryEntry {
  id: string;
  /** Empty in the local workspace. */
  userId: string;
  workspaceId: string;
  /** The saved request the tab showed; absent for an unsaved draft. */
  requestId?: string;
  status: number;
  /** Whole milliseconds. */
  timeMs: number;
  sizeBytes: number;
  snapshot: RequestSnapshot;
  /** ISO 8601 in UTC with milliseconds. */
  at: string;
  /** Present on an entry brought in from a recording: what was received then. */
  recorded?: RecordedResponse;
  /** The URL as it went out, variables filled, every secret shown as "••••". */
  sentUrl?: string;
  /** An event stream's latest events, their data cut (the workbench's stream bounds). */
  events?: EventLog;
  /** A send that failed on its way (refused, not found, TLS, timed out): what went wrong; `status` is then 0. */
  error?: { code: string; message: string };
}

/** What survives of a tab across restarts. */
export interface StoredTab {
  id: string;
  requestId?: string;
  name: string;
  dirty: boolean;
  draft: RequestDraft;
}

export interface WorkspaceMeta {
  samplesSeeded: boolean;
  activeTabId: string | null;
  /** Empty for none. */
  environmentId: string;
}

/** The catalog lists of a workspace. */
export interface Catalog {
  collections: Collection[];
  folders: CollectionFolder[];
  requests: SavedRequest[];
  environments: Environment[];
  history: HistoryEntry[];
  /** At most one per workspace; a workspace stored before it had none reads as an empty list. */
  globals: GlobalVariables[];
}
