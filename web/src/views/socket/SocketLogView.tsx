// The message log: one row per message (direction, time, size, text or
// hex), drawn only near the visible area, with search and Clear. New
// messages keep the view at the bottom unless the user scrolled up.
import { ArrowDownLeft, ArrowUpRight } from "lucide-react";
import { useMemo, useState } from "react";
import { Button } from "../../ui/button";
import { Input } from "../../ui/input";
import type { SocketLog } from "../../workbench/socket/socketLog";
import { RowList } from "../rows/RowList";
import { logRowOf } from "./logRows";
import { useSocketLog } from "./useSocketLog";

const ROW_HEIGHT = 26;

export function SocketLogView({ log, onClear }: { log: SocketLog; onClear: () => void }) {
  const revision = useSocketLog(log);
  const [search, setSearch] = useState("");
  // biome-ignore lint/correctness/useExhaustiveDependencies: the log changes in place; its revision says when
  const matches = useMemo(() => log.matching(search), [log, search, revision]);
  const count = matches ? matches.length : log.size;
  const indexAt = (row: number) => (matches ? (matches[row] ?? -1) : row);
  const [follow, setFollow] = useState(true);

  return (
    <section data-slot="socket-log" aria-label="Messages" className="flex h-full min-h-0 flex-col">
      <div className="flex items-center gap-2 border-b border-slate-200 p-2 dark:border-slate-800">
        <Input
          aria-label="Search messages"
          placeholder="Search messages"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          className="h-7 flex-1 text-xs"
        />
        <span data-testid="socket-count" className="text-xs tabular-nums text-slate-500">
          {matches ? `${count} of ${log.size}` : `${log.total} messages`}
        </span>
        <label className="flex items-center gap-1 text-xs text-slate-500">
          <input type="checkbox" checked={follow} onChange={(event) => setFollow(event.target.checked)} />
          Follow
        </label>
        <Button size="sm" variant="ghost" onClick={onClear}>
          Clear
        </Button>
      </div>
      <RowList
        count={count}
        rowHeight={ROW_HEIGHT}
        reveal={follow && count > 0 ? count - 1 : null}
        label="Message log"
        testId="socket-log"
        className="flex-1 font-mono text-xs [contain:strict]"
        recycle
        renderRow={(row) => {
          const entry = log.at(indexAt(row));
          if (!entry) return null;
          const shown = logRowOf(entry);
          return (
            <div
              data-direction={shown.direction}
              className="flex h-full items-center gap-2 border-b border-slate-100 px-2 dark:border-slate-900"
            >
              {shown.direction === "in" ? (
                <ArrowDownLeft aria-label="Received" className="size-3.5 shrink-0 text-emerald-600" />
              ) : (
                <ArrowUpRight aria-label="Sent" className="size-3.5 shrink-0 text-blue-600" />
              )}
              <span className="shrink-0 text-slate-400">{shown.time}</span>
              {shown.kind === "text" ? null : <span className="shrink-0 text-violet-600 uppercase">{shown.kind}</span>}
              <span className="min-w-0 flex-1 truncate" title={shown.text}>
                {shown.text}
              </span>
              <span className="shrink-0 text-slate-400">{shown.size}</span>
            </div>
          );
        }}
      />
    </section>
  );
}
