// The arithmetic of the row list: which rows to draw for a scroll position,
// where each one goes, and where to scroll to centre a row.
//
// Browsers cap an element's height (Chromium at about 33 million pixels), so a
// list taller than MAX_SCROLL_HEIGHT is drawn on a compressed scroll range:
// the scroll position is mapped linearly onto the full content, and rows are
// placed relative to the visible area. Below the cap the mapping is exact.

export const MARGIN_ABOVE = 6;
export const EXTRA_ROWS = 12;
export const UNMEASURED_HEIGHT = 320;
export const MAX_SCROLL_HEIGHT = 8_000_000;

export interface RowGeometry {
  count: number;
  rowHeight: number;
  viewHeight: number;
}

export interface RowWindow {
  /** First row drawn. */
  start: number;
  /** One past the last row drawn. */
  end: number;
  /** Height of the scrolling content. */
  scrollHeight: number;
  /** Top of row `start` within the scrolling content. */
  startTop: number;
}

function contentHeight({ count, rowHeight }: RowGeometry): number {
  return Math.max(0, count) * rowHeight;
}

export function scrollHeightOf(geometry: RowGeometry): number {
  return Math.min(contentHeight(geometry), MAX_SCROLL_HEIGHT);
}

/** How far the content has moved for a scroll position (equal to it unless compressed). */
export function contentOffsetFor(scrollTop: number, geometry: RowGeometry): number {
  const full = contentHeight(geometry);
  const scrolled = scrollHeightOf(geometry);
  const top = Math.max(0, scrollTop);
  if (full <= scrolled) return top;
  const range = scrolled - geometry.viewHeight;
  if (range <= 0) return top;
  return (Math.min(top, range) * (full - geometry.viewHeight)) / range;
}

/** The scroll position that shows the content from `offset` at the top of the view. */
export function scrollTopForOffset(offset: number, geometry: RowGeometry): number {
  const full = contentHeight(geometry);
  const scrolled = scrollHeightOf(geometry);
  const target = Math.max(0, offset);
  if (full <= scrolled) return target;
  const contentRange = full - geometry.viewHeight;
  if (contentRange <= 0) return 0;
  return (Math.min(target, contentRange) * (scrolled - geometry.viewHeight)) / contentRange;
}

export function rowWindow(requestedTop: number, geometry: RowGeometry): RowWindow {
  const { count, rowHeight, viewHeight } = geometry;
  // A list that got shorter may still hold a scroll position past its end.
  const scrollTop = Math.min(Math.max(0, requestedTop), Math.max(0, scrollHeightOf(geometry) - viewHeight));
  const offset = contentOffsetFor(scrollTop, geometry);
  const firstVisible = Math.floor(offset / rowHeight);
  const start = Math.min(Math.max(0, firstVisible - MARGIN_ABOVE), Math.max(0, count));
  const size = Math.ceil(Math.max(0, viewHeight) / rowHeight) + EXTRA_ROWS;
  const end = Math.min(Math.max(0, count), start + size);
  // Rows keep their distance from the view's top edge; in the exact case this
  // is simply their own offset.
  const startTop = scrollTop + (start * rowHeight - offset);
  return { start, end, scrollHeight: scrollHeightOf(geometry), startTop };
}

/** The content offset that puts a row in the middle of the view. */
export function middleOffsetFor(row: number, rowHeight: number, viewHeight: number): number {
  return Math.max(0, row * rowHeight - (viewHeight - rowHeight) / 2);
}

/** The scroll position nearest to `scrollTop` that shows the whole row. */
export function scrollTopToReveal(row: number, scrollTop: number, geometry: RowGeometry): number {
  const { rowHeight, viewHeight } = geometry;
  const shown = contentOffsetFor(scrollTop, geometry);
  const top = row * rowHeight;
  if (top < shown) return scrollTopForOffset(top, geometry);
  if (top + rowHeight > shown + viewHeight) return scrollTopForOffset(top + rowHeight - viewHeight, geometry);
  return scrollTop;
}

export function scrollTopToCentre(row: number, geometry: RowGeometry): number {
  return scrollTopForOffset(middleOffsetFor(row, geometry.rowHeight, geometry.viewHeight), geometry);
}
