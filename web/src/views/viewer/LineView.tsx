// Pretty and Raw bodies: one row per line (or per wrapped piece of a line),
// with line numbers. Only the rows near the view are drawn and, when lines do
// not wrap, only the columns near it, so a 50 MB one-line body scrolls both
// ways as cheaply as a short one. JSON, XML and HTML are coloured row by row,
// and blocks that span lines fold from the gutter.
import { ChevronDown, ChevronRight } from "lucide-react";
import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { type RowGeometry, rowWindow, scrollTopToCentre, UNMEASURED_HEIGHT } from "../rows/rowWindow";
import { type ColourSpan, type Colourer, TOKEN_CLASS } from "./colour";
import type { LinedText } from "./lined";
import { isHidden, layoutLines, lineLength, longestLine, rowOf, rowPiece } from "./lineLayout";
import { pieceHighlights } from "./search";

export const LINE_HEIGHT = 20;
/** Until the font is measured. */
const DEFAULT_CHAR_WIDTH = 7.5;
const MEASURE_TEXT = "0".repeat(64);
/** Until the view is measured. */
const UNMEASURED_WIDTH = 1024;

/** Scroll a hit into view; a new `token` repeats the request for the same hit. */
export interface HitRequest {
  line: number;
  column: number;
  token: number;
}

export interface LineViewProps {
  lined: LinedText;
  wrap: boolean;
  /** Highlighting: the query, and the current hit's line and column. */
  query: string;
  current: { line: number; column: number } | null;
  reveal: HitRequest | null;
  label: string;
  /** Colours the text; null draws it plain. */
  colourer?: Colourer | null;
}

/** The text from `from` to `to` (relative to the piece), in the colours of the spans that cover it. */
function coloured(text: string, from: number, to: number, spans: ColourSpan[], base: number) {
  if (spans.length === 0) return text.slice(from, to);
  const parts = [];
  let at = from;
  for (const span of spans) {
    const start = Math.max(from, span.start - base);
    const end = Math.min(to, span.end - base);
    if (end <= start) continue;
    if (start > at) parts.push(text.slice(at, start));
    parts.push(
      <span key={start} className={TOKEN_CLASS[span.kind]}>
        {text.slice(start, end)}
      </span>,
    );
    at = end;
  }
  if (at < to) parts.push(text.slice(at, to));
  return parts;
}

function Highlighted({
  text,
  highlights,
  current,
  spans,
  base,
}: {
  text: string;
  highlights: Array<{ start: number; end: number }>;
  current: number | null;
  spans: ColourSpan[];
  base: number;
}) {
  if (highlights.length === 0) return <>{coloured(text, 0, text.length, spans, base)}</>;
  const parts = [];
  let last = 0;
  for (const span of highlights) {
    if (span.start > last) parts.push(<span key={`c${last}`}>{coloured(text, last, span.start, spans, base)}</span>);
    const isCurrent = span.start === current;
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
  if (last < text.length) parts.push(<span key={`c${last}`}>{coloured(text, last, text.length, spans, base)}</span>);
  return <>{parts}</>;
}

export const LineView = memo(function LineView({
  lined,
  wrap,
  query,
  current,
  reveal,
  label,
  colourer = null,
}: LineViewProps) {
  const scroller = useRef<HTMLElement>(null);
  const [view, setView] = useState({ width: 0, height: UNMEASURED_HEIGHT, charWidth: DEFAULT_CHAR_WIDTH });
  const [scroll, setScroll] = useState({ top: 0, left: 0 });
  const [folded, setFolded] = useState<ReadonlySet<number>>(() => new Set());
  // Rows drawn plain because the colouring had not reached them are drawn again when it has.
  const [, setColoured] = useState(0);
  useLayoutEffect(() => colourer?.onMore(() => setColoured((count) => count + 1)), [colourer]);

  const count = lined.offsets.length;
  const folds = lined.folds;
  const gutterChars = String(count).length + (folds ? 4 : 2);
  const gutter = gutterChars * view.charWidth;
  const longest = useMemo(() => longestLine(lined), [lined]);
  const columns = wrap && view.width > 0 ? Math.max(8, Math.floor((view.width - gutter - 8) / view.charWidth)) : 0;
  const layout = useMemo(() => layoutLines(lined, columns, longest, folded), [lined, columns, longest, folded]);
  const toggleFold = useCallback((line: number) => {
    setFolded((before) => {
      const after = new Set(before);
      if (!after.delete(line)) after.add(line);
      return after;
    });
  }, []);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const measure = () => {
      const width = textWidthIn(element, MEASURE_TEXT);
      setView({
        width: element.clientWidth,
        height: element.clientHeight || UNMEASURED_HEIGHT,
        charWidth: width > 0 ? width / MEASURE_TEXT.length : DEFAULT_CHAR_WIDTH,
      });
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const rows: RowGeometry = { count: layout.rowCount, rowHeight: LINE_HEIGHT, viewHeight: view.height };
  const textWidth = Math.max(0, (view.width || UNMEASURED_WIDTH) - gutter);
  const cols: RowGeometry = {
    count: layout.columns > 0 ? 0 : longest + 1,
    rowHeight: view.charWidth,
    viewHeight: textWidth,
  };
  const geometry = useRef({ rows, cols, layout });
  geometry.current = { rows, cols, layout };

  // A hit is scrolled to the middle of the view, sideways too when lines do not
  // wrap; a hit inside a folded block first opens the folds around it.
  const revealed = useRef<number | null>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: a new layout (folds opened) retries a waiting reveal
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || !reveal || revealed.current === reveal.token) return;
    const { rows: r, cols: c, layout: l } = geometry.current;
    if (isHidden(l, reveal.line)) {
      setFolded(
        (before) => new Set([...before].filter((line) => !(line < reveal.line && reveal.line < (folds?.[line] ?? 0)))),
      );
      return;
    }
    revealed.current = reveal.token;
    element.scrollTop = scrollTopToCentre(rowOf(l, reveal.line, reveal.column), r);
    element.scrollLeft = l.columns > 0 ? 0 : scrollTopToCentre(reveal.column, c);
    setScroll({ top: element.scrollTop, left: element.scrollLeft });
  }, [reveal, layout, folds]);

  const onScroll = useCallback(() => {
    const element = scroller.current;
    if (element) setScroll({ top: element.scrollTop, left: element.scrollLeft });
  }, []);

  const drawn = rowWindow(scroll.top, rows);
  const across = layout.columns > 0 ? null : rowWindow(scroll.left, cols);
  const contentWidth = across ? gutter + across.scrollHeight + 8 : undefined;
  const drawnRows = [];
  for (let row = drawn.start; row < drawn.end; row += 1) {
    const whole = rowPiece(lined, layout, row, Number.POSITIVE_INFINITY);
    const piece = across
      ? { ...whole, from: across.start, to: Math.min(across.end, lineLength(lined, whole.line)) }
      : whole;
    const start = lined.offsets[piece.line] ?? 0;
    const text = lined.text.slice(start + piece.from, start + Math.max(piece.from, piece.to));
    const spans = colourer ? colourer.spans(start + piece.from, start + piece.to) : [];
    const foldable = piece.first && (folds?.[piece.line] ?? 0) > 0;
    const isFolded = foldable && folded.has(piece.line);
    const highlights = query === "" ? [] : highlightsOf(lined, piece.line, piece.from, piece.to, query);
    const currentHere =
      current &&
      current.line === piece.line &&
      current.column >= piece.from &&
      current.column < Math.max(piece.to, piece.from + 1)
        ? current.column - piece.from
        : null;
    drawnRows.push(
      <div
        key={row}
        data-slot="line-view-row"
        data-row={row}
        data-line={piece.line}
        className="absolute flex font-mono leading-5 whitespace-pre"
        style={{
          top: drawn.startTop + (row - drawn.start) * LINE_HEIGHT,
          height: LINE_HEIGHT,
          left: 0,
          ...(contentWidth === undefined ? { right: 0 } : { width: contentWidth }),
        }}
      >
        <span
          className="sticky left-0 z-10 shrink-0 bg-white pr-3 text-right text-slate-400 select-none dark:bg-slate-950 dark:text-slate-600"
          style={{ width: gutter, paddingRight: folds ? "1.25rem" : undefined }}
        >
          {piece.first ? piece.line + 1 : ""}
          {foldable && (
            <button
              type="button"
              data-slot="fold-toggle"
              aria-label={isFolded ? `Unfold line ${piece.line + 1}` : `Fold line ${piece.line + 1}`}
              aria-expanded={!isFolded}
              className="absolute top-0.5 right-0.5 rounded text-slate-400 hover:text-slate-700 dark:hover:text-slate-200"
              onClick={() => toggleFold(piece.line)}
            >
              {isFolded ? <ChevronRight className="size-3.5" /> : <ChevronDown className="size-3.5" />}
            </button>
          )}
        </span>
        <span
          className="min-w-0 text-slate-800 dark:text-slate-200"
          style={{ marginLeft: across ? across.startTop : 0 }}
        >
          <Highlighted
            text={text}
            highlights={highlights}
            current={currentHere}
            spans={spans}
            base={start + piece.from}
          />
          {isFolded && (
            <span data-slot="folded-mark" className="ml-1 rounded bg-slate-200 px-1 text-slate-500 dark:bg-slate-800">
              ⋯
            </span>
          )}
        </span>
      </div>,
    );
  }

  return (
    <section
      ref={scroller}
      data-slot="line-view"
      data-testid="line-view"
      data-wrap={layout.columns > 0 || undefined}
      aria-label={label}
      tabIndex={-1}
      onScroll={onScroll}
      className="relative h-full min-h-0 overflow-auto font-mono text-[length:var(--body-font-size,12.5px)] outline-none"
    >
      <div className="relative" style={{ height: drawn.scrollHeight, width: contentWidth }}>
        {drawnRows}
      </div>
    </section>
  );
});

/** The width of a text in an element's font; 0 where the page cannot measure. */
function textWidthIn(element: HTMLElement, text: string): number {
  const context = document.createElement("canvas").getContext?.("2d");
  if (!context) return 0;
  context.font = getComputedStyle(element).font;
  return context.measureText(text).width;
}

/** The highlights of a piece, searched in the piece and a query's length around it, never the whole line. */
function highlightsOf(lined: LinedText, line: number, from: number, to: number, query: string) {
  const start = lined.offsets[line] ?? 0;
  const around = Math.max(0, from - query.length + 1);
  const end = Math.min(lineLength(lined, line), to + query.length - 1);
  return pieceHighlights(lined.text.slice(start + around, start + end), from - around, to - around, query);
}
