// A response while it arrives (or as far as it came before a cancel or a
// failure): an event stream event by event, any other body by its size and
// its text so far.
import { useMemo } from "react";
import type { TransferProgress as Progress } from "../../../model/bridgeRecords";
import type { StreamState } from "../../../workbench/stream";
import { Button } from "../../../ui/button";
import { formatSize } from "../../format";
import { linedText } from "../lined";
import { LineView } from "../LineView";
import { TransferProgress } from "../TransferProgress";
import { EventLogView } from "./EventLogView";

export interface StreamingBodyProps {
  stream: StreamState;
  /** While it runs: Cancel ends it. */
  onCancel: (() => void) | null;
  progress?: Progress | undefined;
}

function summary(stream: StreamState): string {
  const parts = [formatSize(stream.bytes), `${(stream.elapsedMs / 1000).toFixed(1)} s`];
  if (stream.kind === "events") parts.unshift(`${(stream.events.length + stream.dropped).toLocaleString("en")} events`);
  return parts.join(" · ");
}

function BodyText({ stream }: { stream: StreamState }) {
  const lined = useMemo(() => linedText(stream.text), [stream.text]);
  if (!stream.textual)
    return <p className="p-3 text-sm text-slate-500">The body is not text; it is shown once it has all come.</p>;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      {stream.textCut ? (
        <p className="px-3 py-1 text-xs text-slate-500">The first megabyte is shown while it streams.</p>
      ) : null}
      <div className="min-h-0 flex-1">
        <LineView lined={lined} wrap query="" current={null} reveal={null} label="Body so far" />
      </div>
    </div>
  );
}

export function StreamingBody({ stream, onCancel, progress }: StreamingBodyProps) {
  return (
    <div data-testid="streaming-body" className="flex min-h-0 flex-1 flex-col">
      {onCancel && progress ? (
        <div className="flex justify-center border-b border-slate-200 p-3 dark:border-slate-800">
          <TransferProgress progress={progress} onCancel={onCancel} />
        </div>
      ) : (
        <div className="flex items-center gap-2 border-b border-slate-200 px-3 py-1.5 text-sm dark:border-slate-800">
          <span data-testid="stream-summary" className="text-slate-700 tabular-nums dark:text-slate-200">
            {onCancel ? "Receiving" : "Received"} {summary(stream)}
          </span>
          {onCancel ? (
            <Button size="sm" className="ml-auto" onClick={onCancel}>
              Cancel
            </Button>
          ) : null}
        </div>
      )}
      {stream.notes.map((note) => (
        <p key={note} role="status" className="px-3 py-1 text-xs text-amber-800 dark:text-amber-300">
          {note}
        </p>
      ))}
      {stream.kind === "events" ? (
        <EventLogView
          events={stream.events}
          dropped={stream.dropped}
          raw={stream.text}
          rawTail={stream.bytes > stream.text.length}
          live={onCancel !== null}
        />
      ) : (
        <BodyText stream={stream} />
      )}
    </div>
  );
}
