// A collection run: every planned request, iteration after iteration, each
// through the one send flow a single send uses (variables, auth, scripts).
// Results go to the host as they come and are not kept here, so a run of any
// length holds no more than its summary. setNextRequest jumps to a request
// by name or id; null ends the iteration.
import type { VariableChange } from "../model/scriptJob";
import type { TransportSettings } from "../model/transport";
import { applyVariableChanges } from "../workbench/scopeChanges";
import type { RunEvent, RunResult, RunScopeChange, StopReason } from "../workbench/runRecords";
import {
  type FlowHost,
  type FlowResult,
  type FlowScopes,
  type LastingScope,
  runScriptedSend,
} from "../workbench/scriptFlow";
import { scriptFailedMessage, stoppedMessage } from "../workbench/sending";
import type { IterationRow } from "./iterationData";
import type { RunItem, RunPlan } from "./plan";
import { type RunSummary, SummaryBuilder } from "./summary";

export type { RunEvent, RunResult, StopReason } from "../workbench/runRecords";

export interface RunOptions {
  /** At least 1. */
  iterations: number;
  /** One row per iteration; past the last row, the last one is used again. */
  data: IterationRow[] | null;
  delayMs: number;
  /** Stop at the first failed request or test. */
  bail: boolean;
  scriptTimeLimitMs?: number;
  /** The workspace's transport settings, under each request's own; the defaults when absent. */
  transport?: TransportSettings;
  /** Keep the list of what the scripts set in lasting scopes, for the caller to apply after the run. */
  recordChanges?: boolean;
}

export interface RunHost extends Omit<FlowHost, "keepChanges"> {
  report(event: RunEvent): void;
  /** Waits between requests; false when the run was stopped meanwhile. */
  wait(ms: number): Promise<boolean>;
  /** Asked before each request: false to stop (a paused run waits here). */
  proceed(): Promise<boolean>;
  now(): number;
}

function failureOf(result: FlowResult): string | null {
  if (result.kind === "failed") return result.error.message;
  const failure = result.kind === "cancelled" ? undefined : result.report.failure;
  if (result.kind === "stopped")
    return failure ? stoppedMessage(failure.source, failure.failure) : "The request was not sent.";
  return failure ? scriptFailedMessage(failure.source, failure.failure) : null;
}

function resultOf(item: RunItem, iteration: number, sequence: number, flow: FlowResult, url: string): RunResult {
  const response = flow.kind === "response" ? flow.response : null;
  const tests = flow.kind === "cancelled" ? [] : flow.report.tests;
  const error = failureOf(flow);
  return {
    sequence,
    iteration,
    requestId: item.request.id,
    name: item.request.name,
    path: item.path,
    method: item.request.method,
    url,
    status: response?.status ?? null,
    timeMs: response ? Math.round(response.durationMs) : 0,
    sizeBytes: response?.sizeBytes ?? 0,
    phases: response?.phases ?? [],
    tests,
    error,
    failed: error !== null || tests.some((test) => test.status === "failed"),
    console: flow.kind === "cancelled" ? [] : flow.report.console,
    response,
  };
}

/** The working copies of the scopes: what one request's scripts set, the next one sees. */
class RunScopes {
  /** What was set, in order, when the run records it. */
  readonly changes: RunScopeChange[] = [];

  constructor(
    private scopes: FlowScopes,
    private readonly recording: boolean,
  ) {}

  get current(): FlowScopes {
    return this.scopes;
  }

  keep(scope: LastingScope, changes: readonly VariableChange[]): void {
    if (this.recording) this.changes.push({ scope, changes: [...changes] });
    const { environment } = this.scopes;
    if (scope === "environment") {
      if (environment) this.scopes = { ...this.scopes, environment: applyVariableChanges(environment, changes) };
    } else this.scopes = { ...this.scopes, [scope]: applyVariableChanges(this.scopes[scope], changes) };
  }
}

function indexOfNext(items: readonly RunItem[], wanted: string): number {
  const byName = items.findIndex((item) => item.request.name === wanted);
  return byName >= 0 ? byName : items.findIndex((item) => item.request.id === wanted);
}

export async function runCollection(
  plan: RunPlan,
  scopes: FlowScopes,
  options: RunOptions,
  host: RunHost,
): Promise<{ summary: RunSummary; scopes: FlowScopes; stopped: StopReason; changes: RunScopeChange[] }> {
  const { items } = plan;
  const iterations = Math.max(1, Math.floor(options.iterations));
  const working = new RunScopes(scopes, options.recordChanges === true);
  const summary = new SummaryBuilder(host.now());
  const flowHost: FlowHost = {
    runScript: (job) => host.runScript(job),
    send: (request) => host.send(request),
    keepChanges: (scope, changes) => working.keep(scope, changes),
  };
  let sequence = 0;
  let stopped: StopReason = null;
  host.report({ type: "start", collection: plan.collection.name, requests: items.length, iterations });

  run: for (let iteration = 1; iteration <= iterations; iteration++) {
    host.report({ type: "iteration", iteration, iterations });
    const rows = options.data;
    const iterationData = rows && rows.length > 0 ? rows[Math.min(iteration, rows.length) - 1] : undefined;
    let at = 0;
    while (at < items.length) {
      const item = items[at] as RunItem;
      if (sequence > 0 && options.delayMs > 0 && !(await host.wait(options.delayMs))) {
        stopped = "stopped";
        break run;
      }
      if (!(await host.proceed())) {
        stopped = "stopped";
        break run;
      }
      sequence += 1;
      const flow = await runScriptedSend(
        {
          draft: item.request,
          chain: item.chain,
          scopes: working.current,
          requestId: item.request.id,
          requestName: item.request.name,
          ...(iterationData ? { iterationData } : {}),
          iteration: iteration - 1,
          iterationCount: iterations,
          single: false,
          notes: item.notes,
          ...(options.scriptTimeLimitMs === undefined ? {} : { timeLimitMs: options.scriptTimeLimitMs }),
          ...(options.transport ? { transport: options.transport } : {}),
        },
        flowHost,
      );
      if (flow.kind === "cancelled") {
        stopped = "stopped";
        break run;
      }
      const url = flow.kind === "stopped" ? item.request.url : flow.sent.url;
      const result = resultOf(item, iteration, sequence, flow, url);
      summary.add(result);
      host.report({ type: "result", result });
      if (result.failed && options.bail) {
        stopped = "bail";
        break run;
      }
      const next = flow.report.nextRequest;
      if (!next) at += 1;
      else if (next.name === null) break;
      else {
        const found = indexOfNext(items, next.name);
        if (found < 0) break;
        at = found;
      }
    }
  }
  const finished = summary.finish(host.now());
  host.report({ type: "end", summary: finished, stopped });
  return { summary: finished, scopes: working.current, stopped, changes: working.changes };
}
