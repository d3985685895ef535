// A run's reports for the save panel: the command line's own JSON and JUnit
// reporters fed the run's events again, so a file saved here is the file
// `zembra run` writes for the same results.
import { jsonReporter } from "../../run/reporters/json";
import { junitReporter } from "../../run/reporters/junit";
import type { RunEvent } from "../../workbench/runRecords";
import type { StoredRun } from "../../workbench/runState";

export type ReportKind = "json" | "junit";

export function eventsOf(run: StoredRun): RunEvent[] {
  const perIteration = new Set(run.results.map((result) => result.requestId)).size;
  const events: RunEvent[] = [
    { type: "start", collection: run.collection, requests: perIteration, iterations: run.iterations },
  ];
  for (const result of run.results) events.push({ type: "result", result });
  if (run.summary) events.push({ type: "end", summary: run.summary, stopped: run.stopped });
  return events;
}

export function reportText(run: StoredRun, kind: ReportKind): string {
  const reporter = kind === "json" ? jsonReporter() : junitReporter();
  return eventsOf(run)
    .map((event) => reporter(event))
    .join("");
}

export function reportFileName(run: StoredRun, kind: ReportKind): string {
  const base = run.target.replace(/[^\p{L}\p{N}._-]+/gu, "-").replace(/^-+|-+$/g, "") || "run";
  return `${base}.${kind === "json" ? "json" : "xml"}`;
}
