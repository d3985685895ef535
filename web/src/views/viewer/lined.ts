// A lined text: a text with the offsets at which its lines start (0, then one
// past every line feed). A text ending with a line feed ends with an empty line.

export interface LinedText {
  text: string;
  offsets: Uint32Array;
  /** Per line, the line closing the block it opens (0: none); only where the text can fold. */
  folds?: Uint32Array;
}

export function lineOffsets(text: string): Uint32Array {
  let count = 1;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) count += 1;
  const offsets = new Uint32Array(count);
  let line = 1;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) {
    offsets[line] = at + 1;
    line += 1;
  }
  return offsets;
}

export function linedText(text: string): LinedText {
  return { text, offsets: lineOffsets(text) };
}

export function lineCount(lined: LinedText): number {
  return lined.offsets.length;
}

/** The line's text without its line feed; `limit` cuts very long lines for drawing. */
export function lineText(lined: LinedText, index: number, limit = Number.POSITIVE_INFINITY): string {
  const start = lined.offsets[index] ?? lined.text.length;
  const next = lined.offsets[index + 1];
  const end = next === undefined ? lined.text.length : next - 1;
  return lined.text.slice(start, Math.min(end, start + limit));
}

/** The line holding a character position (binary search over the offsets). */
export function lineAt(offsets: Uint32Array, position: number): number {
  let low = 0;
  let high = offsets.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >>> 1;
    if ((offsets[middle] ?? 0) <= position) low = middle;
    else high = middle - 1;
  }
  return low;
}
