// Where the lines of a body go on screen. The body views use a fixed-width
// font, so a wrapped line takes ceil(length / columns) rows and a column is a
// character: wrapping, sideways scrolling and finding a search hit are
// arithmetic, and only the rows and columns in view are ever drawn.
import type { LinedText } from "./lined";

export interface LineLayout {
  /** Characters per row when wrapping; 0 when lines are not wrapped. */
  columns: number;
  /** Wrapped: the first row of each line, then the total; absent when each line is one row. */
  rowStarts: Uint32Array | null;
  rowCount: number;
  /** The longest line, in characters: how far the rows scroll sideways. */
  longest: number;
}

export function lineLength(lined: LinedText, line: number): number {
  const start = lined.offsets[line] ?? lined.text.length;
  const next = lined.offsets[line + 1];
  return (next === undefined ? lined.text.length : next - 1) - start;
}

export function longestLine(lined: LinedText): number {
  let longest = 0;
  const count = lined.offsets.length;
  for (let line = 0; line < count; line += 1) longest = Math.max(longest, lineLength(lined, line));
  return longest;
}

/** Lines `columns` characters wide (0: unwrapped); a folded line hides the lines before its block's end. */
export function layoutLines(
  lined: LinedText,
  columns: number,
  longest: number,
  folded: ReadonlySet<number> = new Set(),
): LineLayout {
  const count = lined.offsets.length;
  const wrapped = columns > 0;
  const ends = lined.folds;
  if (!wrapped && (folded.size === 0 || !ends)) return { columns: 0, rowStarts: null, rowCount: count, longest };
  const rowStarts = new Uint32Array(count + 1);
  let rows = 0;
  let hiddenUntil = 0;
  for (let line = 0; line < count; line += 1) {
    rowStarts[line] = rows;
    if (line < hiddenUntil) continue;
    rows += wrapped ? Math.max(1, Math.ceil(lineLength(lined, line) / columns)) : 1;
    if (ends && folded.has(line)) hiddenUntil = Math.max(hiddenUntil, ends[line] ?? 0);
  }
  rowStarts[count] = rows;
  return { columns: wrapped ? columns : 0, rowStarts, rowCount: rows, longest };
}

/** A line inside a folded block takes no rows. */
export function isHidden(layout: LineLayout, line: number): boolean {
  const starts = layout.rowStarts;
  return starts !== null && starts[line] === starts[line + 1];
}

export interface RowPiece {
  line: number;
  /** Where the row's text starts and ends within its line. */
  from: number;
  to: number;
  /** The line's first row, which carries its number. */
  first: boolean;
}

/** The line and the part of it a row shows; `limit` bounds an unwrapped row's text. */
export function rowPiece(lined: LinedText, layout: LineLayout, row: number, limit: number): RowPiece {
  const starts = layout.rowStarts;
  if (!starts) return { line: row, from: 0, to: Math.min(lineLength(lined, row), limit), first: true };
  let low = 0;
  let high = lined.offsets.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >>> 1;
    if ((starts[middle] ?? 0) <= row) low = middle;
    else high = middle - 1;
  }
  const part = row - (starts[low] ?? 0);
  if (layout.columns === 0) return { line: low, from: 0, to: Math.min(lineLength(lined, low), limit), first: true };
  const from = part * layout.columns;
  return { line: low, from, to: Math.min(lineLength(lined, low), from + layout.columns), first: part === 0 };
}

/** The row that shows a character of a line. */
export function rowOf(layout: LineLayout, line: number, column: number): number {
  if (!layout.rowStarts) return line;
  return (layout.rowStarts[line] ?? 0) + (layout.columns > 0 ? Math.floor(column / layout.columns) : 0);
}
