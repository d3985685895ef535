// A run: while it goes, a progress bar (n of total, elapsed, the request
// under way) with Pause/Resume and Stop; its results as a table, with a
// filter to the failures, each opening into its request, response, phases,
// tests and console; the summary; and its JSON and JUnit reports through the
// save panel.
import { useEffect, useState } from "react";
import { callNative } from "../../native";
import { saveBytes, saveFileThrough } from "../../native/saveFile";
import { Button } from "../../ui/button";
import { Checkbox } from "../../ui/checkbox";
import { toast } from "../../ui/toast";
import type { RunResult, RunSummary } from "../../workbench/runRecords";
import { currentRequestOf, isGoing, type LiveRun, type StoredRun } from "../../workbench/runState";
import { formatSize, formatTime } from "../format";
import { methodLabel, methodTint } from "../sidebar/MethodBadge";
import { useStore } from "../StoreProvider";
import { type ReportKind, reportFileName, reportText } from "./exportRun";
import { RunResultDetail } from "./RunResultDetail";
import { shownResults, testsLine } from "./runRows";

function isLive(run: StoredRun): run is LiveRun {
  return "status" in run;
}

function useElapsed(run: StoredRun): number {
  const going = isLive(run) && isGoing(run);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!going) return;
    const timer = setInterval(() => setNow(Date.now()), 250);
    return () => clearInterval(timer);
  }, [going]);
  if (run.summary) return run.summary.durationMs;
  return going ? Math.max(0, now - run.startedAt) : 0;
}

function stateLine(run: LiveRun, current: string | null): string {
  switch (run.status) {
    case "paused":
      return `Paused before ${current ?? "the next request"}`;
    case "running":
      return `Running ${current ?? ""}`;
    case "stopping":
      return "Stopping…";
    case "failed":
      return "";
    case "done":
      if (run.stopped === "bail") return "Stopped at the first failure";
      return run.stopped === "stopped" ? "Stopped" : "Finished";
  }
}

function Progress({ run }: { run: LiveRun }) {
  const store = useStore();
  const elapsed = useElapsed(run);
  const done = run.results.length;
  const total = Math.max(run.total, done);
  const going = isGoing(run);
  const current = currentRequestOf(run);
  return (
    <div className="flex flex-col gap-2" data-testid="run-progress">
      <div className="flex items-center gap-3 text-sm">
        <progress className="h-2 flex-1" max={total || 1} value={done} aria-label="Run progress" />
        <span data-testid="run-count">
          {done} of {total}
        </span>
        <span>{formatTime(elapsed)}</span>
        {going ? (
          <>
            <Button
              size="sm"
              variant="secondary"
              disabled={run.status === "stopping"}
              onClick={() => void store.pauseRun(run.status !== "paused")}
            >
              {run.status === "paused" ? "Resume" : "Pause"}
            </Button>
            <Button
              size="sm"
              variant="destructive"
              disabled={run.status === "stopping"}
              onClick={() => void store.stopRun()}
            >
              Stop
            </Button>
          </>
        ) : null}
      </div>
      <p className="text-xs text-slate-500" data-testid="run-state">
        {stateLine(run, current)}
      </p>
      {run.error ? (
        <p role="alert" className="text-sm text-red-600" data-testid="run-error">
          {run.error}
        </p>
      ) : null}
    </div>
  );
}

function SummaryView({ summary }: { summary: RunSummary }) {
  const cells: [string, string][] = [
    ["Requests", String(summary.requests)],
    ["Failed", String(summary.failedRequests)],
    ["Tests", `${summary.tests - summary.failedTests - summary.skippedTests} passed, ${summary.failedTests} failed`],
    ["Average", formatTime(summary.averageMs)],
    ["Min", formatTime(summary.minMs)],
    ["Max", formatTime(summary.maxMs)],
    ["p95", formatTime(summary.p95Ms)],
    ["Total", formatTime(summary.durationMs)],
  ];
  return (
    <section aria-label="Run summary" className="flex flex-col gap-2 text-sm" data-testid="run-summary">
      <dl className="grid grid-cols-4 gap-x-4 gap-y-1">
        {cells.map(([label, value]) => (
          <div key={label} className="flex gap-2">
            <dt className="text-slate-500">{label}</dt>
            <dd data-testid={`summary-${label.toLowerCase()}`}>{value}</dd>
          </div>
        ))}
      </dl>
      {summary.phases.length > 0 ? (
        <p className="text-xs text-slate-500">
          Time per phase: {summary.phases.map((phase) => `${phase.name} ${formatTime(phase.ms)}`).join(" · ")}
        </p>
      ) : null}
    </section>
  );
}

function ResultRow({ result, onOpen }: { result: RunResult; onOpen: () => void }) {
  const tests = testsLine(result);
  return (
    <tr
      data-testid="run-result"
      data-failed={result.failed}
      className={`cursor-pointer border-b border-slate-100 hover:bg-slate-50 dark:border-slate-900 dark:hover:bg-slate-900 ${result.failed ? "text-red-700 dark:text-red-400" : ""}`}
      onClick={onOpen}
    >
      <td className="px-2 py-1">{result.iteration}</td>
      <td className="px-2 py-1">
        <button type="button" className="text-left hover:underline" onClick={onOpen}>
          {result.path}
        </button>
      </td>
      <td className={`px-2 py-1 font-mono text-xs ${methodTint(result.method)}`}>{methodLabel(result.method)}</td>
      <td className="px-2 py-1">{result.status ?? (result.error ? "Error" : "—")}</td>
      <td className="px-2 py-1">{formatTime(result.timeMs)}</td>
      <td className="px-2 py-1">{formatSize(result.sizeBytes)}</td>
      <td className="px-2 py-1" data-testid="run-result-tests">
        {tests.passed} passed, {tests.failed} failed
      </td>
    </tr>
  );
}

const EXPORTS: [ReportKind, string][] = [
  ["json", "Export JSON"],
  ["junit", "Export JUnit"],
];

async function exportReport(run: StoredRun, kind: ReportKind) {
  const name = reportFileName(run, kind);
  const outcome = await saveBytes(saveFileThrough(callNative), name, new TextEncoder().encode(reportText(run, kind)));
  if (outcome.error) toast.error(outcome.error);
  else if (outcome.saved) toast.success(`Saved ${name}`);
}

export function RunView({ run }: { run: StoredRun }) {
  const store = useStore();
  const [failuresOnly, setFailuresOnly] = useState(false);
  const [opened, setOpened] = useState<number | null>(null);
  const rows = shownResults(run.results, failuresOnly);
  const open = opened === null ? null : (run.results.find((result) => result.sequence === opened) ?? null);
  const going = isLive(run) && isGoing(run);
  if (open) return <RunResultDetail result={open} kept={!isLive(run)} onBack={() => setOpened(null)} />;
  return (
    <div className="flex flex-col gap-3">
      {isLive(run) ? <Progress run={run} /> : null}
      {run.truncated ? (
        <p className="text-xs text-slate-500">Only the first results of this run were kept: it was too large.</p>
      ) : null}
      <div className="flex items-center gap-3 text-sm">
        <span className="flex items-center gap-2">
          <Checkbox
            id="run-failures-only"
            checked={failuresOnly}
            onCheckedChange={(on) => setFailuresOnly(on === true)}
          />
          <label htmlFor="run-failures-only">Failures only</label>
        </span>
        <span className="ml-auto" />
        {EXPORTS.map(([kind, label]) => (
          <Button
            key={kind}
            size="sm"
            variant="secondary"
            disabled={going || !run.summary}
            onClick={() => void exportReport(run, kind)}
          >
            {label}
          </Button>
        ))}
        <Button size="sm" variant="ghost" disabled={going} onClick={() => store.showRun(null)}>
          New run
        </Button>
      </div>
      <div className="max-h-[45vh] overflow-auto rounded border border-slate-200 dark:border-slate-800">
        <table className="w-full text-left text-sm" aria-label="Run results">
          <thead className="sticky top-0 bg-white text-xs text-slate-500 dark:bg-slate-950">
            <tr>
              <th className="px-2 py-1">Iteration</th>
              <th className="px-2 py-1">Request</th>
              <th className="px-2 py-1">Method</th>
              <th className="px-2 py-1">Status</th>
              <th className="px-2 py-1">Time</th>
              <th className="px-2 py-1">Size</th>
              <th className="px-2 py-1">Tests</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((result) => (
              <ResultRow key={result.sequence} result={result} onOpen={() => setOpened(result.sequence)} />
            ))}
          </tbody>
        </table>
      </div>
      {run.summary ? <SummaryView summary={run.summary} /> : null}
    </div>
  );
}
