// The records that cross the bridge: what the core's Send, Load and Save take
// and give, and the account's user and sign-up challenge.
import type { Catalog, OAuth2Grant, StoredTab, WorkspaceMeta } from "./documents";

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

/** What the core's Send executes: everything already filled and assembled. */
export interface Request {
  method: string;
  url: string;
  headers: Header[];
  /** Null or empty: no body. */
  body: string | null;
  /** The request carries a secret or an authorisation; the core then refuses cross-origin redirects. */
  hasSecrets: boolean;
  /** Absent when the headers carry the whole authorisation. */
  auth?: EngineAuth;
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
export interface Workspace extends Catalog {
  tabs: StoredTab[];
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
