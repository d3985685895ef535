// One result of a run, as the viewer shows a send: the request that went,
// then the response with its phases and tests, and the console.
import type { RevealScript } from "../scripts/ConsolePanel";
import { ConsolePanel } from "../scripts/ConsolePanel";
import { Button } from "../../ui/button";
import type { RunResult } from "../../workbench/runRecords";
import type { FlowReport } from "../../workbench/scriptFlow";
import { tabResponseOf } from "../../workbench/sendDraft";
import { formatTime } from "../format";
import { methodTint } from "../sidebar/MethodBadge";
import { TestsView } from "../scripts/TestsView";
import { formatClient } from "../viewer/formatClient";
import { ResponseBody } from "../viewer/ResponseBody";
import { Timing } from "../viewer/Timing";
import { downloadResponseBody } from "../workbench/saveBody";

const noReveal: RevealScript = () => {};

export function RunResultDetail({ result, kept, onBack }: { result: RunResult; kept: boolean; onBack: () => void }) {
  const report: FlowReport = {
    ran: 0,
    testsRan: result.tests.length > 0,
    tests: result.tests,
    console: result.console,
  };
  const response = result.response;
  return (
    <div className="flex min-h-0 flex-col gap-3" data-testid="run-result-detail">
      <div className="flex items-center gap-2 text-sm">
        <Button size="sm" variant="ghost" onClick={onBack}>
          ← Results
        </Button>
        <span className="font-medium">{result.path}</span>
        <span className="text-slate-500">iteration {result.iteration}</span>
      </div>
      <p className="font-mono text-xs break-all" data-testid="run-result-request">
        <span className={methodTint(result.method)}>{result.method}</span> {result.url}
      </p>
      {result.error ? (
        <p role="alert" className="text-sm text-red-600">
          {result.error}
        </p>
      ) : null}
      {response ? (
        response.bodyLeftOut ? (
          <>
            <p className="text-sm text-slate-500">
              {response.status} · {formatTime(result.timeMs)}: the body is too large for the runner to keep.
            </p>
            <Timing durationMs={response.durationMs} phases={response.phases} hops={response.hops} />
          </>
        ) : (
          <div className="h-[45vh] min-h-0">
            <ResponseBody
              response={tabResponseOf(response)}
              client={formatClient()}
              onDownload={downloadResponseBody}
              report={report}
              onRevealScript={noReveal}
            />
          </div>
        )
      ) : (
        <>
          {kept ? (
            <p className="text-sm text-slate-500">A kept run keeps no response bodies or console lines.</p>
          ) : null}
          {result.phases.length > 0 ? <Timing durationMs={result.timeMs} phases={result.phases} /> : null}
          {result.tests.length > 0 ? <TestsView report={report} onReveal={noReveal} /> : null}
        </>
      )}
      {result.console.length > 0 ? <ConsolePanel report={report} onReveal={noReveal} /> : null}
    </div>
  );
}
