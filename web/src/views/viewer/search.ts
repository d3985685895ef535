// Search in a lined text: hits ignoring letter case, without overlaps, counted
// up to a limit, each located as line and column.
import { type LinedText, lineAt } from "./lined";

export const HIT_LIMIT = 5000;

export interface Hit {
  /** Character position in the text. */
  at: number;
  line: number;
  column: number;
}

function escapeForPattern(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/**
 * A case-insensitive pattern for the query. The regular expression engine
 * compares letter by letter, so hit positions stay positions in the original
 * text (lower-casing the whole text could change its length).
 */
export function queryPattern(query: string): RegExp {
  return new RegExp(escapeForPattern(query), "gi");
}

/** Start positions of the hits; the next search starts one query length after a hit. */
export function findHitPositions(text: string, query: string, limit = HIT_LIMIT): number[] {
  if (query === "") return [];
  const pattern = queryPattern(query);
  const positions: number[] = [];
  while (positions.length < limit) {
    const match = pattern.exec(text);
    if (!match) break;
    positions.push(match.index);
    pattern.lastIndex = match.index + Math.max(1, query.length);
  }
  return positions;
}

export function findHits(lined: LinedText, query: string, limit = HIT_LIMIT): Hit[] {
  return findHitPositions(lined.text, query, limit).map((at) => {
    const line = lineAt(lined.offsets, at);
    return { at, line, column: at - (lined.offsets[line] ?? 0) };
  });
}

export function nextHit(current: number, count: number): number {
  return count === 0 ? 0 : (current + 1) % count;
}

export function previousHit(current: number, count: number): number {
  return count === 0 ? 0 : (current - 1 + count) % count;
}

/** "3 of 12", "No matches", or nothing for an empty query. */
export function hitCounter(query: string, current: number, count: number): string {
  if (query === "") return "";
  if (count === 0) return "No matches";
  return `${current + 1} of ${count}`;
}

/** Spans of a line to draw highlighted: every occurrence of the query in it. */
export function lineHighlights(line: string, query: string): Array<{ start: number; end: number }> {
  return findHitPositions(line, query, Number.POSITIVE_INFINITY).map((start) => ({ start, end: start + query.length }));
}

/** The highlights of the part [from, to) of a line, relative to that part; a hit cut by its edges shows in part. */
export function pieceHighlights(
  line: string,
  from: number,
  to: number,
  query: string,
): Array<{ start: number; end: number }> {
  if (query === "") return [];
  const windowStart = Math.max(0, from - query.length + 1);
  const spans = lineHighlights(line.slice(windowStart, to + query.length - 1), query);
  const out: Array<{ start: number; end: number }> = [];
  for (const span of spans) {
    const start = Math.max(from, windowStart + span.start);
    const end = Math.min(to, windowStart + span.end);
    if (end > start) out.push({ start: start - from, end: end - from });
  }
  return out;
}
