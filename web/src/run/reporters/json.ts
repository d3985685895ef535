// The JSON report: the run, each result as it came, and the summary. Response
// headers and bodies and console lines are left out: they can be large, and
// they carry tokens and whatever a script logged. Every record is written
// with its members in one fixed order, so the same results make the same
// file whichever way they came (the window's pass through the core's JSON).
import type { RunResult, RunSummary } from "../../workbench/runRecords";
import type { Reporter } from "./reporter";

function reported(result: RunResult) {
  return {
    sequence: result.sequence,
    iteration: result.iteration,
    requestId: result.requestId,
    name: result.name,
    path: result.path,
    method: result.method,
    url: result.url,
    status: result.status,
    timeMs: result.timeMs,
    sizeBytes: result.sizeBytes,
    phases: result.phases.map(({ name, ms }) => ({ name, ms })),
    tests: result.tests.map(({ name, status, message }) => ({ name, status, message })),
    error: result.error,
    failed: result.failed,
  };
}

function summaryOf(summary: RunSummary) {
  return {
    requests: summary.requests,
    failedRequests: summary.failedRequests,
    tests: summary.tests,
    failedTests: summary.failedTests,
    skippedTests: summary.skippedTests,
    averageMs: summary.averageMs,
    minMs: summary.minMs,
    maxMs: summary.maxMs,
    p95Ms: summary.p95Ms,
    phases: summary.phases.map(({ name, ms }) => ({ name, ms })),
    durationMs: summary.durationMs,
  };
}

export function jsonReporter(): Reporter {
  let first = true;
  return (event) => {
    switch (event.type) {
      case "start":
        return `{"collection":${JSON.stringify(event.collection)},"iterations":${event.iterations},"results":[\n`;
      case "iteration":
        return "";
      case "result": {
        const text = `${first ? "" : ",\n"}${JSON.stringify(reported(event.result))}`;
        first = false;
        return text;
      }
      case "end":
        return `\n],"summary":${JSON.stringify(summaryOf(event.summary))},"stopped":${JSON.stringify(event.stopped)}}\n`;
    }
  };
}
