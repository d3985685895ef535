// The records that cross the bridge: what the core's Send, Load and Save take
// and give, and the account's user and sign-up challenge.
import type { Catalog, HistoryEntry, OAuth2Grant, StoredTab, WorkspaceMeta } from "./documents";
import type { HttpVersionChoice, ProxySettings, TransportSettings } from "./transport";

export interface Header {
  name: string;
  value: string;
}

export interface Phase {
  name: string;
  ms: number;
}

/**
 * An authorisation the core applies itself, because it answers a challenge
 * (Digest, NTLM) or signs what is finally sent (AWS Signature v4).
 */
export type EngineAuth =
  | { type: "digest"; username: string; password: string }
  | { type: "ntlm"; username: string; password: string; domain: string }
  | { type: "awsv4"; accessKey: string; secretKey: string; sessionToken: string; region: string; service: string };

/** A multipart form row: text, or a file the core reads from disk as it sends. */
export type FormPart =
  { name: string; value: string; contentType?: string } | { name: string; file: string; contentType?: string };

/** What the core's Send executes: everything already filled and assembled. */
export interface Request {
  method: string;
  url: string;
  headers: Header[];
  /** Null or empty: no body. */
  body: string | null;
  /** A multipart/form-data body, in place of `body`. */
  form?: FormPart[];
  /** The path of a file sent as the whole body, in place of `body`. */
  file?: string;
  /** The request carries a secret or an authorisation; the core then refuses cross-origin redirects. */
  hasSecrets: boolean;
  /** Absent when the headers carry the whole authorisation. */
  auth?: EngineAuth;
  /** Left out: the core's defaults. */
  transport?: TransportRecord;
}

/** Certificate material: inline PEM text, base64 of a binary file, or a file or folder the core reads. */
export type Material = { pem: string } | { base64: string } | { file: string } | { folder: string };

export interface ClientCertificateRecord {
  host: string;
  /** Left out: every port. */
  port?: string;
  certificate?: Material;
  key?: Material;
  pkcs12?: Material;
  passphrase: string;
}

/** How the core is to send one request: the workspace's settings with the request's own over them. */
export interface TransportRecord {
  verify: boolean;
  timeoutMs: number;
  connectTimeoutMs: number;
  followRedirects: boolean;
  maxRedirects: number;
  httpVersion: HttpVersionChoice;
  proxy: ProxySettings;
  cookies: boolean;
  caCertificates: Material[];
  clientCertificates: ClientCertificateRecord[];
}

export interface PeerCertificate {
  subject: string;
  issuer: string;
  /** ISO 8601 in UTC. */
  validFrom: string;
  validTo: string;
  /** "DNS:localhost", "IP:127.0.0.1". */
  subjectAltNames: string[];
  /** Upper-case hexadecimal pairs joined by ":". */
  sha256: string;
}

export interface TlsDetails {
  protocol: string;
  cipher: string;
  /** Empty when none was agreed. */
  alpn: string;
  /** False when verification was off for the request. */
  verified: boolean;
  /** The handshake resumed an earlier session. */
  resumed: boolean;
  /** Subject of the client certificate offered; absent when none was. */
  clientCertificate?: string;
  /** The peer's, its own first. */
  chain: PeerCertificate[];
}

export interface ConnectionDetails {
  httpVersion: string;
  remoteAddress: string;
  remotePort: number;
  reused: boolean;
  /** The proxy it went through, without credentials; absent when direct. */
  proxy?: string;
  /** Absent over plain HTTP. */
  tls?: TlsDetails;
}

/** One request of a send: the first, then one for each redirect followed. */
export interface Hop {
  method: string;
  url: string;
  status: number;
  durationMs: number;
  phases: Phase[];
  connection: ConnectionDetails;
}

export interface Response {
  status: number;
  /** Names in lower case. */
  headers: Header[];
  body: string;
  encoding: "utf-8" | "base64";
  durationMs: number;
  sizeBytes: number;
  phases: Phase[];
  redirectBlocked?: string;
  /** Absent from an older core. */
  hops?: Hop[];
}

/** A cookie of the jar, as the Cookies dialog sees it. */
export interface Cookie {
  name: string;
  value: string;
  /** Lower case, without a leading dot. */
  domain: string;
  path: string;
  /** Sent to the domain itself only, not to names under it. */
  hostOnly: boolean;
  secure: boolean;
  httpOnly: boolean;
  /** Seconds since 1970; null for a session cookie. */
  expires: number | null;
}

/** Which cookies: an empty or missing member matches every cookie. */
export interface CookieFilter {
  domain?: string;
  path?: string;
  name?: string;
}

/** How far a send's upload or download has come, as the core reports it. */
export interface TransferProgress {
  direction: "upload" | "download";
  /** Bytes moved so far. */
  done: number;
  /** Bytes in all, when the length is known. */
  total: number | null;
  /** Since the direction's first byte. */
  elapsedMs: number;
}

/** The whole local workspace as Load gives it and Save takes it. */
/**
 * From Load, the history is absent: LoadHistory gives it. Given to Save
 * without a history, the core keeps the stored entries.
 */
export interface Workspace extends Omit<Catalog, "history"> {
  history?: HistoryEntry[];
  tabs: StoredTab[];
  /** The transport settings, one document at most; missing or empty in a workspace saved before them. */
  settings?: TransportSettings[];
  /** Null from Load when no meta was ever saved; its fields may be missing in an old store. */
  meta: Partial<WorkspaceMeta> | null;
  /** True from Load when the stored files were damaged and only part could be read; the core kept copies of them. */
  damaged?: boolean;
}

/** The signed-in user, as the account methods give it. */
export interface User {
  id: string;
  name: string;
  email: string;
}

/** A sign-up or reset code on its way: the id to verify it with and the seconds before another may be asked for. */
export interface Challenge {
  challengeId: string;
  resendAfterS: number;
}

/** What the core gets an OAuth 2.0 token with: the settings with every variable filled. */
export interface OAuth2Settings {
  grantType: OAuth2Grant | "refresh_token";
  authUrl: string;
  tokenUrl: string;
  deviceUrl: string;
  clientId: string;
  clientSecret: string;
  username: string;
  password: string;
  scope: string;
  audience: string;
  resource: string;
  extraParams: Header[];
  clientAuth: "basic" | "body";
  refreshToken: string;
}

/** A token as the token endpoint gave it, with the exchange's timing. */
export interface OAuth2Token {
  accessToken: string;
  /** Empty when the server gave none. */
  refreshToken: string;
  tokenType: string;
  /** Seconds; null when the server did not say. */
  expiresIn: number | null;
  scope: string;
  /** The answer as received, its tokens masked. */
  raw: string;
  status: number;
  durationMs: number;
  phases: Phase[];
}

/** A device code waiting for the user (RFC 8628). */
export interface DeviceAuthorization {
  deviceCode: string;
  userCode: string;
  verificationUri: string;
  /** Empty when the server gave none. */
  verificationUriComplete: string;
  /** Seconds. */
  expiresIn: number;
  interval: number;
}
