// The records a script job comes in and goes out as: the page hands a job to
// the core (RunScript), the core to the runtime in its helper, and the outcome
// comes back the same way. The core checks every field of both; the runtime
// trusts the job.
import type { Header, Response } from "./bridgeRecords";
import type { KeyValueRow, RequestBody } from "./documents";

export type ScriptEvent = "prerequest" | "test";

/** The scopes a script can change, from the highest precedence to the lowest. */
export const WRITABLE_SCOPES = ["local", "environment", "collection", "globals"] as const;
export type WritableScope = (typeof WRITABLE_SCOPES)[number];

export interface JobVariable {
  key: string;
  value: string;
  secret?: boolean;
}

/** The request as the script sees and, before the send, changes it: references still in place. */
export interface JobRequest {
  method: string;
  /** The whole address, query included. */
  url: string;
  headers: KeyValueRow[];
  body: RequestBody;
}

/** The response of the send, as the core's Send answered it; scripts do not see its phases. */
export type JobResponse = Omit<Response, "phases" | "redirectBlocked">;

export interface JobInfo {
  requestName: string;
  requestId: string;
  iteration: number;
  iterationCount: number;
}

export interface Job {
  /** Names the script in errors, such as "Login › Post-response". */
  name: string;
  source: string;
  event: ScriptEvent;
  scopes: Record<WritableScope, JobVariable[]>;
  iterationData: Record<string, unknown>;
  request: JobRequest;
  response?: JobResponse | null;
  info: JobInfo;
  /** The script's time limit; the core's default (5 s) when absent. */
  timeLimitMs?: number;
}

/** A key's value after the script, or null when the script unset it. */
export interface VariableChange {
  key: string;
  value: string | null;
  /** Set by the core: the key is secret in its scope, so the value is too. */
  secret?: boolean;
}

export type TestStatus = "passed" | "failed" | "skipped";

export interface TestResult {
  name: string;
  status: TestStatus;
  /** Why it failed; empty otherwise. */
  message: string;
}

export type ConsoleLevel = "log" | "info" | "warn" | "error" | "debug";

export interface LogEntry {
  kind: "log";
  level: ConsoleLevel;
  values: unknown[];
}

export interface ExchangeEntry {
  kind: "exchange";
  request: { method: string; url: string; headers: Header[]; body: string | null };
  response?: { status: number; headers: Header[]; body: string; durationMs: number; sizeBytes: number };
  error?: { code: string; message: string };
}

export type ConsoleEntry = LogEntry | ExchangeEntry;

/**
 * What stopped a script: its own error (a syntax error or a throw), its time
 * limit, the memory cap, or the helper ending under it. The core sets it.
 */
export type ScriptFailureKind = "script" | "timeLimit" | "memoryLimit" | "stopped";

export interface ScriptFailure {
  kind?: ScriptFailureKind;
  message: string;
  /** 1-based; 0 when the place is unknown. */
  line: number;
  column: number;
}

export interface Outcome {
  changes: Record<WritableScope, VariableChange[]>;
  /** Only for pre-request scripts: the request as the script left it. */
  request?: JobRequest;
  tests: TestResult[];
  console: ConsoleEntry[];
  /** Set by setNextRequest; a null name stops a run. */
  nextRequest?: { name: string | null };
  error?: ScriptFailure;
}
