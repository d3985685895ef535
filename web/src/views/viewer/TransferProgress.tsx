// A large send under way: how much has moved, of how much, how fast, how long
// is left, and Cancel.
import type { TransferProgress as Progress } from "../../model/bridgeRecords";
import { Button } from "../../ui/button";
import { formatSize } from "../format";

/** The figures shown for a report: "12.5 MB of 20 MB", "4.1 MB/s", "2 s left". */
export function progressFigures(progress: Progress): {
  moved: string;
  rate: string;
  left: string | null;
  share: number | null;
} {
  const seconds = progress.elapsedMs / 1000;
  const rate = seconds > 0 ? progress.done / seconds : 0;
  const total = progress.total;
  const moved = total === null ? formatSize(progress.done) : `${formatSize(progress.done)} of ${formatSize(total)}`;
  const share = total === null || total <= 0 ? null : Math.min(1, progress.done / total);
  let left: string | null = null;
  if (total !== null && rate > 0) {
    const remaining = Math.max(0, Math.ceil((total - progress.done) / rate));
    left = remaining >= 60 ? `${Math.floor(remaining / 60)} min ${remaining % 60} s left` : `${remaining} s left`;
  }
  return { moved, rate: `${formatSize(Math.round(rate))}/s`, left, share };
}

export function TransferProgress({ progress, onCancel }: { progress: Progress; onCancel: () => void }) {
  const { moved, rate, left, share } = progressFigures(progress);
  const verb = progress.direction === "upload" ? "Uploading" : "Downloading";
  return (
    <div data-testid="transfer-progress" className="flex w-full max-w-md flex-col gap-2">
      <div className="flex items-baseline justify-between gap-3 text-slate-700 dark:text-slate-200">
        <span>
          {verb} {moved}
        </span>
        <span className="text-xs">{[rate, left].filter(Boolean).join(" · ")}</span>
      </div>
      <div
        role="progressbar"
        aria-label={verb}
        aria-valuemin={0}
        aria-valuemax={progress.total ?? undefined}
        aria-valuenow={progress.done}
        className="h-1.5 w-full overflow-hidden rounded bg-slate-200 dark:bg-slate-800"
      >
        <div
          className={share === null ? "h-full w-1/3 animate-pulse bg-blue-500" : "h-full bg-blue-500"}
          style={share === null ? undefined : { width: `${(share * 100).toFixed(1)}%` }}
        />
      </div>
      <Button size="sm" className="self-center" onClick={onCancel}>
        Cancel
      </Button>
    </div>
  );
}
