// The response summary at the right of the status bar, with the Timing panel.
import type { Phase, RedirectHop } from "../../model/bridgeRecords";
import { Timing } from "./Timing";
import type { Tab } from "../../workbench/state";
import { cn } from "../../ui/cn";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/popover";
import { formatSize, formatStatus, formatTime, statusTone, TONE_TEXT } from "../format";

interface Summary {
  status: number;
  timeMs: number;
  durationMs: number;
  sizeBytes: number;
  phases: Phase[];
  redirects?: RedirectHop[] | undefined;
}

function summaryOf(tab: Tab): Summary | null {
  if (tab.response) return { ...tab.response, durationMs: tab.response.durationMs ?? tab.response.timeMs };
  if (tab.historyMeta) return { ...tab.historyMeta, durationMs: tab.historyMeta.timeMs, phases: [] };
  return null;
}

export function TimingPanel({ summary }: { summary: Summary }) {
  return (
    <div>
      <h3 className="mb-1 text-xs font-semibold">Timing</h3>
      <Timing compact durationMs={summary.durationMs} phases={summary.phases} redirects={summary.redirects} />
    </div>
  );
}

export function ResponseSummary({ tab }: { tab: Tab | null }) {
  if (tab?.sending && !tab.response) return <span data-testid="response-summary">Sending…</span>;
  if (tab?.error)
    return (
      <span data-testid="response-summary">{tab.error.code === "cancelled" ? "Cancelled" : "Request failed"}</span>
    );
  const summary = tab ? summaryOf(tab) : null;
  if (!summary) return <span data-testid="response-summary">No response yet</span>;
  const time = formatTime(summary.timeMs);
  return (
    <span data-testid="response-summary" className="flex items-center gap-1.5 tabular-nums">
      <span className={cn("font-semibold", TONE_TEXT[statusTone(summary.status)])}>{formatStatus(summary.status)}</span>
      {summary.status !== 0 && (
        <>
          <span aria-hidden="true">·</span>
          <Popover>
            <PopoverTrigger
              aria-label={`Timing details, ${time}`}
              className="rounded px-1 hover:bg-slate-200 dark:hover:bg-slate-800"
            >
              {time}
            </PopoverTrigger>
            <PopoverContent side="top" align="end">
              <TimingPanel summary={summary} />
            </PopoverContent>
          </Popover>
          <span aria-hidden="true">·</span>
          <span>{formatSize(summary.sizeBytes)}</span>
        </>
      )}
    </span>
  );
}
