// An event stream, event by event (time since the send began, id, type,
// data), searchable, with the raw stream beside it. Only the rows in view are
// drawn, so tens of thousands of events cost no more than a screenful.
import { useDeferredValue, useMemo, useState } from "react";
import type { StreamEvent } from "../../../model/bridgeRecords";
import { Button } from "../../../ui/button";
import { cn } from "../../../ui/cn";
import { Input } from "../../../ui/input";
import { RowList } from "../../rows/RowList";
import { linedText } from "../lined";
import { LineView } from "../LineView";
import { DETAIL_DATA_LIMIT, eventTime, matchingEvents, rowData } from "./eventRows";

const ROW_HEIGHT = 24;

export interface EventLogViewProps {
  events: readonly StreamEvent[];
  /** Earlier events let go. */
  dropped: number;
  /** The raw stream; null when it was not kept. */
  raw: string | null;
  /** The raw text is the stream's latest part, while it streams. */
  rawTail?: boolean;
  /** Still arriving: the list follows the newest event until one is chosen. */
  live: boolean;
}

function countText(shown: number, all: number, query: string): string {
  const events = `${all.toLocaleString("en")} ${all === 1 ? "event" : "events"}`;
  return query.trim() === "" ? events : `${shown.toLocaleString("en")} of ${events}`;
}

export function EventLogView({ events, dropped, raw, rawTail = false, live }: EventLogViewProps) {
  const [query, setQuery] = useState("");
  const deferredQuery = useDeferredValue(query);
  const [chosen, setChosen] = useState<number | null>(null);
  const shown = useMemo(() => matchingEvents(events, deferredQuery), [events, deferredQuery]);
  const lined = useMemo(() => (raw === null ? null : linedText(raw)), [raw]);
  const chosenEvent = chosen === null ? undefined : events[chosen];
  const follow = live && chosen === null && shown.length > 0 ? shown.length - 1 : null;

  return (
    <div data-testid="event-log" className="flex min-h-0 flex-1">
      <div className="flex min-h-0 min-w-0 flex-[3] flex-col">
        <div className="flex items-center gap-2 border-b border-slate-200 px-2 py-1 dark:border-slate-800">
          <Input
            placeholder="Search events"
            aria-label="Search events"
            spellCheck={false}
            value={query}
            className="h-7 max-w-64"
            onChange={(event) => setQuery(event.target.value)}
          />
          <span data-testid="event-count" className="text-xs text-slate-500 tabular-nums">
            {countText(shown.length, events.length, deferredQuery)}
          </span>
          {dropped > 0 ? (
            <span className="text-xs text-slate-500">
              {dropped.toLocaleString("en")} earlier {dropped === 1 ? "event is" : "events are"} not kept.
            </span>
          ) : null}
        </div>
        <div className="grid grid-cols-[6rem_6rem_8rem_1fr] gap-2 border-b border-slate-200 px-2 py-1 text-xs font-medium text-slate-500 dark:border-slate-800">
          <span>Time</span>
          <span>Id</span>
          <span>Event</span>
          <span>Data</span>
        </div>
        <RowList
          count={shown.length}
          rowHeight={ROW_HEIGHT}
          reveal={follow}
          label="Events"
          testId="event-rows"
          className="flex-1"
          renderRow={(row) => {
            const index = shown[row] as number;
            const event = events[index] as StreamEvent;
            return (
              <button
                type="button"
                data-testid="event-row"
                onClick={() => setChosen(index === chosen ? null : index)}
                className={cn(
                  "grid h-full w-full grid-cols-[6rem_6rem_8rem_1fr] items-center gap-2 px-2 text-left font-mono text-xs hover:bg-slate-100 dark:hover:bg-slate-800",
                  index === chosen && "bg-blue-50 dark:bg-blue-950/40",
                )}
              >
                <span className="text-slate-500 tabular-nums">{eventTime(event.atMs)}</span>
                <span className="truncate">{event.id}</span>
                <span className="truncate text-blue-700 dark:text-blue-300">{event.type}</span>
                <span className="truncate">{rowData(event.data)}</span>
              </button>
            );
          }}
        />
        {chosenEvent ? (
          <div
            data-testid="event-detail"
            className="max-h-[40%] overflow-auto border-t border-slate-200 p-2 text-xs dark:border-slate-800"
          >
            <div className="mb-1 flex items-center gap-2 text-slate-500">
              <span>
                {eventTime(chosenEvent.atMs)} · {chosenEvent.type}
                {chosenEvent.id === "" ? "" : ` · id ${chosenEvent.id}`} ·{" "}
                {chosenEvent.data.length.toLocaleString("en")} characters
              </span>
              <Button
                size="sm"
                variant="ghost"
                className="ml-auto"
                onClick={() => void navigator.clipboard?.writeText(chosenEvent.data)}
              >
                Copy data
              </Button>
            </div>
            <pre className="font-mono whitespace-pre-wrap break-all">
              {chosenEvent.data.slice(0, DETAIL_DATA_LIMIT)}
              {chosenEvent.data.length > DETAIL_DATA_LIMIT ? "…" : ""}
            </pre>
          </div>
        ) : null}
      </div>
      {lined ? (
        <div className="flex min-h-0 min-w-0 flex-[2] flex-col border-l border-slate-200 dark:border-slate-800">
          <div className="border-b border-slate-200 px-2 py-1.5 text-xs font-medium text-slate-500 dark:border-slate-800">
            Raw stream{rawTail ? " (the latest part while it streams)" : ""}
          </div>
          <div className="min-h-0 flex-1">
            <LineView lined={lined} wrap={false} query="" current={null} reveal={null} label="Raw stream" />
          </div>
        </div>
      ) : null}
    </div>
  );
}
