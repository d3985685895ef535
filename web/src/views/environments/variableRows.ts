// The list edits of the variable table; the secret rules live with the workbench.
import type { Variable } from "../../model/documents";

/** What the trailing row stands for: an empty, enabled, plain variable. */
export const EMPTY_VARIABLE: Variable = { key: "", value: "", enabled: true, secret: false };

/** The list after an edit of the row at `index`; the index past the end is the empty row. */
export function withRow(rows: readonly Variable[], index: number, row: Variable): Variable[] {
  if (index >= rows.length) return [...rows, row];
  return rows.map((current, at) => (at === index ? row : current));
}
