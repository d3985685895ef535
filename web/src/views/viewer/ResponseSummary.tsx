// The response summary at the right of the status bar, with the Timing panel.
import type { Hop, Phase } from "../../model/bridgeRecords";
import type { Tab } from "../../workbench/state";
import { cn } from "../../ui/cn";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/popover";
import { formatSize, formatStatus, formatTime, statusTone, TONE_TEXT } from "../format";
import { finalConnection, NOT_VERIFIED } from "./ConnectionSection";
import { Timing } from "./Timing";

interface Summary {
  status: number;
  timeMs: number;
  durationMs: number;
  sizeBytes: number;
  phases: Phase[];
  hops?: Hop[] | undefined;
}

function summaryOf(tab: Tab): Summary | null {
  if (tab.response) return { ...tab.response, durationMs: tab.response.durationMs ?? tab.response.timeMs };
  if (tab.historyMeta) return { ...tab.historyMeta, durationMs: tab.historyMeta.timeMs, phases: [] };
  return null;
}

export function TimingPanel({ summary }: { summary: Summary }) {
  return (
    <div className="max-h-[70vh] overflow-y-auto">
      <h3 className="mb-1 text-xs font-semibold">Timing</h3>
      <Timing compact durationMs={summary.durationMs} phases={summary.phases} hops={summary.hops} />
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
  const unverified = finalConnection(summary.hops)?.tls?.verified === false;
  return (
    <span data-testid="response-summary" className="flex items-center gap-1.5 tabular-nums">
      <span className={cn("font-semibold", TONE_TEXT[statusTone(summary.status)])}>{formatStatus(summary.status)}</span>
      {unverified ? (
        <span
          data-testid="not-verified"
          className="rounded bg-amber-100 px-1 text-xs text-amber-800 dark:bg-amber-900/40 dark:text-amber-200"
        >
          {NOT_VERIFIED}
        </span>
      ) : null}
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
