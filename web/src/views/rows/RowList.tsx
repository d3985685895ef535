// A scrolling list that draws only the rows near the visible area.
import { type ReactNode, useCallback, useLayoutEffect, useRef, useState } from "react";
import { cn } from "../../ui/cn";
import { type RowGeometry, rowWindow, scrollTopToCentre, scrollTopToReveal, UNMEASURED_HEIGHT } from "./rowWindow";

/** Ask the list to centre a row; a new `token` repeats the request for the same row. */
export interface CentreRequest {
  row: number;
  token: number;
}

export interface RowListProps {
  count: number;
  rowHeight: number;
  renderRow: (index: number) => ReactNode;
  centre?: CentreRequest | null;
  /** A row to keep in view, scrolling as little as needed whenever it changes. */
  reveal?: number | null;
  className?: string;
  /** Names the scrolling region for screen readers. */
  label?: string;
  /** The region's role and id, for a list that stands for a listbox. */
  role?: string;
  id?: string;
  testId?: string;
  /**
   * Keep each drawn row's elements for whichever row takes its place, so a
   * list that moves by many rows a frame changes text, not elements. Only for
   * rows that hold no state of their own.
   */
  recycle?: boolean;
}

export function RowList({
  count,
  rowHeight,
  renderRow,
  centre,
  reveal,
  className,
  label,
  role,
  id,
  testId,
  recycle = false,
}: RowListProps) {
  const scroller = useRef<HTMLElement>(null);
  const [viewHeight, setViewHeight] = useState(UNMEASURED_HEIGHT);
  const [scrollTop, setScrollTop] = useState(0);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setViewHeight(element.clientHeight || UNMEASURED_HEIGHT));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const geometry: RowGeometry = { count, rowHeight, viewHeight };

  // Centre the requested row once per request; the geometry is read as it stands then.
  const geometryRef = useRef(geometry);
  geometryRef.current = geometry;
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || !centre) return;
    const top = scrollTopToCentre(centre.row, geometryRef.current);
    element.scrollTop = top;
    setScrollTop(element.scrollTop);
  }, [centre]);

  // The row last revealed. A new one is drawn where the scroll will land in
  // the same render, so a list that follows its last row draws each frame's
  // rows once rather than at the old place first.
  const revealed = useRef<number | null>(null);
  const revealing = reveal !== null && reveal !== undefined && reveal !== revealed.current;
  useLayoutEffect(() => {
    const element = scroller.current;
    revealed.current = reveal ?? null;
    if (!element || reveal === null || reveal === undefined) return;
    const top = scrollTopToReveal(reveal, element.scrollTop, geometryRef.current);
    if (top === element.scrollTop) return;
    element.scrollTop = top;
    setScrollTop(element.scrollTop);
  }, [reveal]);

  const onScroll = useCallback(() => {
    const element = scroller.current;
    if (element) setScrollTop(element.scrollTop);
  }, []);

  const drawn = rowWindow(revealing ? scrollTopToReveal(reveal, scrollTop, geometry) : scrollTop, geometry);
  const slots = Math.max(1, drawn.end - drawn.start);
  const rows: ReactNode[] = [];
  for (let index = drawn.start; index < drawn.end; index += 1) {
    rows.push(
      <div
        key={recycle ? index % slots : index}
        data-slot="row-list-row"
        data-row={index}
        className="absolute right-0 left-0"
        style={{ top: drawn.startTop + (index - drawn.start) * rowHeight, height: rowHeight }}
      >
        {renderRow(index)}
      </div>,
    );
  }

  return (
    <section
      ref={scroller}
      data-slot="row-list"
      data-testid={testId}
      aria-label={label}
      role={role}
      id={id}
      onScroll={onScroll}
      className={cn("relative min-h-0 overflow-y-auto", className)}
    >
      <div data-slot="row-list-content" className="relative" style={{ height: drawn.scrollHeight }}>
        {rows}
      </div>
    </section>
  );
}
