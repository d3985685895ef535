// A collection run's records: each result as the runner reports it, the
// run's summary, and a run as the workspace keeps it. The runner (run/) makes
// them; the workbench keeps and shows them.
import type { Phase, Response } from "../model/bridgeRecords";
import type { TestResult, VariableChange } from "../model/scriptJob";
import type { ConsoleLine, LastingScope } from "./scriptFlow";

/** A response as a run's result carries it; a large body is left out on its way to the page. */
export type RunResponse = Response & { bodyLeftOut?: boolean };

export interface RunResult {
  /** 1-based, in the order the requests ran. */
  sequence: number;
  /** 1-based. */
  iteration: number;
  requestId: string;
  name: string;
  path: string;
  method: string;
  url: string;
  /** Null when nothing came back. */
  status: number | null;
  timeMs: number;
  sizeBytes: number;
  phases: Phase[];
  tests: TestResult[];
  /** Why the request itself failed: the send, a script, or its preparation. */
  error: string | null;
  /** The request failed or one of its tests did. */
  failed: boolean;
  console: ConsoleLine[];
  response: RunResponse | null;
}

export interface RunSummary {
  requests: number;
  failedRequests: number;
  tests: number;
  failedTests: number;
  skippedTests: number;
  /** Milliseconds; 0 without requests. */
  averageMs: number;
  minMs: number;
  maxMs: number;
  p95Ms: number;
  /** Each phase's total in milliseconds, in the order phases first appeared. */
  phases: { name: string; ms: number }[];
  /** From the start of the run to its end. */
  durationMs: number;
}

export type StopReason = "bail" | "stopped" | null;

export type RunEvent =
  | { type: "start"; collection: string; requests: number; iterations: number }
  | { type: "iteration"; iteration: number; iterations: number }
  | { type: "result"; result: RunResult }
  | { type: "end"; summary: RunSummary; stopped: StopReason };

/** What one request's scripts set in a lasting scope, in the order they set it. */
export interface RunScopeChange {
  scope: LastingScope;
  changes: VariableChange[];
}
