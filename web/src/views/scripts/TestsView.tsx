// The Tests tab of a response: each test of the post-response scripts with
// its name and, when it failed, why; a script that failed counts as a failed
// test and points to its place.
import { CircleCheck, CircleMinus, CircleX } from "lucide-react";
import type { FlowReport } from "../../workbench/scriptFlow";
import type { RevealScript } from "./ConsolePanel";

export interface TestCounts {
  passed: number;
  failed: number;
}

/** A failure of a post-response script counts as a failed test. */
export function testCounts(report: FlowReport): TestCounts {
  const failedScript = report.failure?.source.phase === "postResponse" ? 1 : 0;
  return {
    passed: report.tests.filter((test) => test.status === "passed").length,
    failed: report.tests.filter((test) => test.status === "failed").length + failedScript,
  };
}

export function TestsTitle({ counts }: { counts: TestCounts }) {
  return (
    <span className="inline-flex items-center gap-1">
      Tests
      <span className="sr-only">{`, ${counts.passed} passed, ${counts.failed} failed`}</span>
      <span
        aria-hidden="true"
        className="rounded-full bg-emerald-100 px-1.5 text-[11px] leading-4 text-emerald-800 tabular-nums dark:bg-emerald-900/50 dark:text-emerald-200"
      >
        {counts.passed}
      </span>
      {counts.failed > 0 ? (
        <span
          aria-hidden="true"
          className="rounded-full bg-red-100 px-1.5 text-[11px] leading-4 text-red-800 tabular-nums dark:bg-red-900/50 dark:text-red-200"
        >
          {counts.failed}
        </span>
      ) : null}
    </span>
  );
}

export function TestsView({ report, onReveal }: { report: FlowReport; onReveal: RevealScript }) {
  const failure = report.failure?.source.phase === "postResponse" ? report.failure : undefined;
  if (report.tests.length === 0 && !failure) {
    return <p className="p-3 text-sm text-slate-500 dark:text-slate-400">The scripts ran no tests.</p>;
  }
  return (
    <ul data-slot="tests-view" aria-label="Tests" className="flex flex-col overflow-auto p-2 text-sm">
      {report.tests.map((test, index) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: tests keep the order they ran in
        <li key={index} data-status={test.status} className="flex items-start gap-2 rounded px-1 py-1">
          {test.status === "passed" ? (
            <CircleCheck className="mt-0.5 size-4 shrink-0 text-emerald-600" aria-label="Passed" />
          ) : test.status === "failed" ? (
            <CircleX className="mt-0.5 size-4 shrink-0 text-red-600" aria-label="Failed" />
          ) : (
            <CircleMinus className="mt-0.5 size-4 shrink-0 text-slate-400" aria-label="Skipped" />
          )}
          <div className="min-w-0">
            <p className={test.status === "failed" ? "text-red-700 dark:text-red-300" : ""}>{test.name}</p>
            {test.message ? (
              <p className="font-mono text-xs text-slate-600 dark:text-slate-300">{test.message}</p>
            ) : null}
          </div>
        </li>
      ))}
      {failure ? (
        <li data-status="failed" className="flex items-start gap-2 rounded px-1 py-1">
          <CircleX className="mt-0.5 size-4 shrink-0 text-red-600" aria-label="Failed" />
          <div className="min-w-0">
            <p className="text-red-700 dark:text-red-300">“{failure.source.name}” failed</p>
            <p className="font-mono text-xs text-slate-600 dark:text-slate-300">{failure.failure.message}</p>
            {failure.failure.line > 0 ? (
              <button
                type="button"
                className="text-xs underline"
                onClick={() => onReveal(failure.source, failure.failure.line, failure.failure.column)}
              >
                Line {failure.failure.line}, column {failure.failure.column}
              </button>
            ) : null}
          </div>
        </li>
      ) : null}
    </ul>
  );
}
