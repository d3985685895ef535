// Finding the character under the pointer in a single-line field by measuring
// its text, so that the tooltip can name the reference there.

/** Width in pixels of a text drawn in the field's font. */
export type MeasureText = (text: string) => number;

export interface FieldMetrics {
  /** Pointer position relative to the field's left border edge. */
  pointerX: number;
  paddingLeft: number;
  scrollLeft: number;
}

/** The x coordinate within the text that the pointer is over. */
export function textX({ pointerX, paddingLeft, scrollLeft }: FieldMetrics): number {
  return pointerX - paddingLeft + scrollLeft;
}

/** The length of the longest beginning of the text whose width fits left of `x`. */
export function positionAtX(text: string, x: number, measure: MeasureText): number {
  if (x <= 0) return 0;
  let low = 0;
  let high = text.length;
  while (low < high) {
    const middle = (low + high + 1) >>> 1;
    if (measure(text.slice(0, middle)) <= x) low = middle;
    else high = middle - 1;
  }
  return low;
}
