// Past sends, newest first, grouped by day and searchable by words.
import { methodShown } from "../../model/websocket";
import { X } from "lucide-react";
import { memo, useMemo, useState } from "react";
import type { HistoryEntry } from "../../model/documents";
import { formatStatus, formatTime, summaryLine } from "../format";
import { RowList } from "../rows/RowList";
import { Input } from "../../ui/input";
import { Tooltip } from "../../ui/tooltip";
import { type HistoryTone, historyRows, historyTone, matchesWords, queryWords, splitUrl } from "./historyRows";
import { MethodBadge } from "./MethodBadge";

const TONES: Record<HistoryTone, string> = {
  success: "text-emerald-600 dark:text-emerald-400",
  muted: "text-slate-500 dark:text-slate-400",
  warning: "text-amber-600 dark:text-amber-400",
  danger: "text-red-600 dark:text-red-400",
};

/** Shown in place of the status for a send that failed on its way. */
export const FAILED = "Failed";

const localTime = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "medium" });

function whenText(at: string): string {
  const time = Date.parse(at);
  return Number.isNaN(time) ? "" : localTime.format(time);
}

export interface HistoryListProps {
  /** The current workspace's and user's entries, newest first. */
  entries: readonly HistoryEntry[];
  /** Entries of the local workspace can be removed one by one. */
  removable: boolean;
  rowHeight: number;
  wide: boolean;
  /** The stored entries are still being read: nothing is listed until they are. */
  reading?: boolean;
  onOpen: (id: string) => void;
  onRemove: (id: string) => void;
}

export function HistoryList({ entries, removable, rowHeight, wide, reading, onOpen, onRemove }: HistoryListProps) {
  const [query, setQuery] = useState("");
  const rows = useMemo(() => {
    const words = queryWords(query);
    return historyRows(
      entries.filter((entry) => matchesWords(entry, words)),
      new Date(),
    );
  }, [entries, query]);

  if (reading) return <p className="px-3 py-4 text-sm text-slate-500">Reading your history…</p>;
  if (entries.length === 0) {
    return <p className="px-3 py-4 text-sm text-slate-500">No history yet. Requests you send show up here.</p>;
  }
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="px-2 pb-2">
        <Input
          type="search"
          placeholder="Search history"
          aria-label="Search history"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Escape" && query !== "") {
              event.stopPropagation();
              setQuery("");
            }
          }}
        />
      </div>
      {rows.length === 0 ? (
        <p className="px-3 py-4 text-sm text-slate-500">Nothing matches.</p>
      ) : (
        <RowList
          count={rows.length}
          rowHeight={rowHeight}
          label="History"
          testId="history-list"
          className="min-h-0 flex-1 @container"
          renderRow={(index) => {
            const row = rows[index];
            if (!row) return null;
            if (row.kind === "day") {
              return (
                <div className="flex h-full items-end px-3 pb-1 text-xs font-semibold text-slate-500 uppercase">
                  {row.label}
                </div>
              );
            }
            return (
              <HistoryRowView entry={row.entry} removable={removable} wide={wide} onOpen={onOpen} onRemove={onRemove} />
            );
          }}
        />
      )}
    </div>
  );
}

interface HistoryRowViewProps {
  entry: HistoryEntry;
  removable: boolean;
  wide: boolean;
  onOpen: (id: string) => void;
  onRemove: (id: string) => void;
}

const HistoryRowView = memo(function HistoryRowView({ entry, removable, wide, onOpen, onRemove }: HistoryRowViewProps) {
  const method = methodShown(entry.snapshot);
  // The URL as it went out, variables filled and secrets masked; older entries keep only the template.
  const url = entry.sentUrl ?? entry.snapshot.url;
  const { main, host } = splitUrl(url);
  const tooltip = [
    `${method} ${url}`,
    entry.error ? entry.error.message : summaryLine(entry.status, entry.timeMs, entry.sizeBytes),
    whenText(entry.at),
    entry.recorded ? "Recorded, not sent from here" : "",
  ]
    .filter(Boolean)
    .join("\n");
  const hideOnWide = wide ? "group-hover:hidden group-focus-within:hidden" : "";
  return (
    <div
      data-slot="history-row"
      className="group flex h-full items-center pr-1 text-sm hover:bg-slate-100 dark:hover:bg-slate-800/60"
    >
      <Tooltip content={tooltip} side="right">
        <button
          type="button"
          className="flex h-full min-w-0 flex-1 items-center gap-1.5 pl-3 text-left outline-none focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:ring-inset"
          onClick={() => onOpen(entry.id)}
        >
          <MethodBadge method={method} />{" "}
          <span className="min-w-0 truncate">
            {main}
            {host ? <span className="ml-1.5 text-slate-400 dark:text-slate-500">{host}</span> : null}
          </span>
          <span className={`ml-auto flex shrink-0 items-center gap-2 text-xs ${hideOnWide}`}>
            {entry.status !== 0 ? (
              <span className="hidden text-slate-400 @[17rem]:inline">{formatTime(entry.timeMs)}</span>
            ) : null}
            <span className={`font-medium ${TONES[historyTone(entry.status)]}`}>
              {entry.error ? FAILED : formatStatus(entry.status)}
            </span>
          </span>
        </button>
      </Tooltip>
      {removable ? (
        <Tooltip content="Remove from history">
          <button
            type="button"
            aria-label={`Remove ${method} ${main} from history`}
            className={`flex h-6 w-6 shrink-0 items-center justify-center rounded text-slate-500 hover:bg-slate-200 focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:outline-none dark:hover:bg-slate-700 ${wide ? "hidden group-focus-within:flex group-hover:flex" : ""}`}
            onClick={() => onRemove(entry.id)}
          >
            <X className="h-3.5 w-3.5" aria-hidden />
          </button>
        </Tooltip>
      ) : null}
    </div>
  );
});
