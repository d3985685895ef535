// The records that cross the bridge: what the core's Send, Load and Save take
// and give, and the account's user and sign-up challenge.
import type { Catalog, StoredTab, WorkspaceMeta } from "./documents";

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
