// The console of the last send: what its scripts logged, the requests they
// sent with pm.sendRequest, the notes of the send flow, and errors with the
// place they point to, which opens the script there.
import { ChevronDown, ChevronUp } from "lucide-react";
import { useState } from "react";
import type { ConsoleEntry, ExchangeEntry, LogEntry } from "../../model/scriptJob";
import type { ConsoleLine, FlowReport, ScriptSource } from "../../workbench/scriptFlow";
import { ConsoleValue } from "./ConsoleValue";

export type RevealScript = (source: ScriptSource, line: number, column: number) => void;

const LEVEL_STYLES: Record<LogEntry["level"], string> = {
  log: "",
  info: "text-sky-700 dark:text-sky-300",
  debug: "text-slate-500",
  warn: "bg-amber-50 text-amber-900 dark:bg-amber-950/40 dark:text-amber-200",
  error: "bg-red-50 text-red-800 dark:bg-red-950/40 dark:text-red-300",
};

function Exchange({ entry }: { entry: ExchangeEntry }) {
  const [open, setOpen] = useState(false);
  const outcome = entry.error ? entry.error.message : entry.response ? `${entry.response.status}` : "";
  return (
    <div>
      <button type="button" aria-expanded={open} className="text-left hover:underline" onClick={() => setOpen(!open)}>
        <span className="font-semibold">{entry.request.method}</span> {entry.request.url}{" "}
        <span className={entry.error || (entry.response?.status ?? 0) >= 400 ? "text-red-600" : "text-emerald-700"}>
          {outcome}
        </span>
        {entry.response ? <span className="text-slate-500"> · {Math.round(entry.response.durationMs)} ms</span> : null}
      </button>
      {open ? (
        <div className="ml-4 flex flex-col gap-1 text-slate-600 dark:text-slate-300">
          {entry.request.headers.map((header, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: the headers of a sent request never move
            <span key={index}>
              {header.name}: {header.value}
            </span>
          ))}
          {entry.request.body ? <pre className="whitespace-pre-wrap">{entry.request.body}</pre> : null}
          {entry.response ? <pre className="whitespace-pre-wrap">{entry.response.body}</pre> : null}
        </div>
      ) : null}
    </div>
  );
}

function Entry({ entry }: { entry: ConsoleEntry }) {
  if (entry.kind === "exchange") return <Exchange entry={entry} />;
  return (
    <span className="flex flex-wrap gap-x-2">
      {entry.values.map((value, index) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: the values of one log call never move
        <ConsoleValue key={index} value={value} top />
      ))}
    </span>
  );
}

function place(line: number, column: number): string {
  return line > 0 ? `line ${line}, column ${column}` : "";
}

function Line({ line, onReveal }: { line: ConsoleLine; onReveal: RevealScript }) {
  if (line.kind === "note") {
    return <li className="px-2 py-0.5 text-slate-500 italic dark:text-slate-400">{line.text}</li>;
  }
  const style =
    line.kind === "error" ? LEVEL_STYLES.error : line.entry.kind === "log" ? LEVEL_STYLES[line.entry.level] : "";
  return (
    <li className={`flex gap-3 px-2 py-0.5 ${style}`} data-console={line.kind}>
      <div className="min-w-0 flex-1">
        {line.kind === "error" ? <span>{line.failure.message}</span> : <Entry entry={line.entry} />}
      </div>
      {line.kind === "error" && line.failure.line > 0 ? (
        <button
          type="button"
          className="shrink-0 underline"
          onClick={() => onReveal(line.source, line.failure.line, line.failure.column)}
        >
          {line.source.name}, {place(line.failure.line, line.failure.column)}
        </button>
      ) : (
        <span className="shrink-0 text-slate-400">
          {line.kind === "entry" || line.kind === "error" ? line.source.name : ""}
        </span>
      )}
    </li>
  );
}

export function ConsolePanel({ report, onReveal }: { report: FlowReport; onReveal: RevealScript }) {
  const [open, setOpen] = useState(report.failure !== undefined);
  const count = report.console.length;
  return (
    <section
      data-slot="console-panel"
      aria-label="Console"
      className="flex max-h-[45%] min-h-0 shrink-0 flex-col border-t border-slate-200 dark:border-slate-800"
    >
      <button
        type="button"
        aria-expanded={open}
        className="flex items-center gap-1 px-3 py-1 text-left text-xs font-medium text-slate-600 dark:text-slate-300"
        onClick={() => setOpen(!open)}
      >
        {open ? (
          <ChevronDown className="size-3" aria-hidden="true" />
        ) : (
          <ChevronUp className="size-3" aria-hidden="true" />
        )}
        Console
        <span className="text-slate-400 tabular-nums">{count}</span>
      </button>
      {open ? (
        <ol className="min-h-0 overflow-auto pb-2 font-mono text-xs">
          {count === 0 ? <li className="px-2 text-slate-500">The scripts logged nothing.</li> : null}
          {report.console.map((line, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: a send's console lines never move
            <Line key={index} line={line} onReveal={onReveal} />
          ))}
        </ol>
      ) : null}
    </section>
  );
}
