// Pretty and Raw bodies: one row per line, with line numbers, drawn through the row list.
import { memo, useCallback } from "react";
import { type CentreRequest, RowList } from "../rows/RowList";
import { type LinedText, lineCount, lineText } from "./lined";
import { lineHighlights } from "./search";

export const LINE_HEIGHT = 20;
/** Lines are cut for drawing well beyond any window's width; a 50 MB one-line body stays cheap to draw. */
const DRAWN_LINE_LIMIT = 4000;

export interface LineViewProps {
  lined: LinedText;
  /** Highlighting: the query, and the current hit's line and column. */
  query: string;
  current: { line: number; column: number } | null;
  centre: CentreRequest | null;
  label: string;
}

function HighlightedLine({
  text,
  query,
  currentColumn,
}: {
  text: string;
  query: string;
  currentColumn: number | null;
}) {
  if (query === "") return <>{text}</>;
  const parts = [];
  let last = 0;
  for (const span of lineHighlights(text, query)) {
    if (span.start > last) parts.push(text.slice(last, span.start));
    const isCurrent = span.start === currentColumn;
    parts.push(
      <mark
        key={span.start}
        data-current={isCurrent || undefined}
        className={
          isCurrent
            ? "rounded-sm bg-orange-400 text-slate-950"
            : "rounded-sm bg-yellow-200 text-slate-950 dark:bg-yellow-500/50 dark:text-slate-50"
        }
      >
        {text.slice(span.start, span.end)}
      </mark>,
    );
    last = span.end;
  }
  if (last < text.length) parts.push(text.slice(last));
  return <>{parts}</>;
}

export const LineView = memo(function LineView({ lined, query, current, centre, label }: LineViewProps) {
  const count = lineCount(lined);
  const digits = String(count).length;
  const renderRow = useCallback(
    (index: number) => (
      <div className="flex h-full font-mono text-[12.5px] leading-5 whitespace-pre">
        <span
          className="shrink-0 pr-3 text-right text-slate-400 select-none dark:text-slate-600"
          style={{ width: `${digits + 2}ch` }}
        >
          {index + 1}
        </span>
        <span className="min-w-0 overflow-hidden text-slate-800 dark:text-slate-200">
          <HighlightedLine
            text={lineText(lined, index, DRAWN_LINE_LIMIT)}
            query={query}
            currentColumn={current && current.line === index ? current.column : null}
          />
        </span>
      </div>
    ),
    [lined, query, current, digits],
  );
  return (
    <RowList
      count={count}
      rowHeight={LINE_HEIGHT}
      renderRow={renderRow}
      centre={centre}
      label={label}
      testId="line-view"
      className="h-full"
    />
  );
});
