import { cn } from "../../ui/cn";
import { formatSize, formatTime, statusTone, statusWithReason, TONE_BADGE } from "../format";
import { redirectsLabel } from "./Timing";

export interface StatusStripProps {
  status: number;
  timeMs: number;
  sizeBytes: number;
  /** Redirects followed on the way. */
  redirects?: number;
}

export function StatusStrip({ status, timeMs, sizeBytes, redirects = 0 }: StatusStripProps) {
  return (
    <div data-slot="status-strip" data-testid="status-strip" className="flex items-center gap-3 px-3 py-2 text-sm">
      <span
        data-testid="response-status"
        className={cn("rounded px-1.5 py-0.5 font-mono text-xs font-semibold", TONE_BADGE[statusTone(status)])}
      >
        {statusWithReason(status)}
      </span>
      {redirects > 0 ? (
        <span data-testid="response-redirects" className="text-xs text-sky-700 dark:text-sky-300">
          {redirectsLabel(redirects)}
        </span>
      ) : null}
      {status !== 0 && (
        <span data-testid="response-time" className="text-slate-600 tabular-nums dark:text-slate-300">
          {formatTime(timeMs)}
        </span>
      )}
      <span data-testid="response-size" className="text-slate-600 tabular-nums dark:text-slate-300">
        {formatSize(sizeBytes)}
      </span>
    </div>
  );
}
