// Rules of the variable table's rows: which value cell a row gets, what typing
// and the Secret checkbox do to it, and the keys of revealed rows.
import type { Variable } from "../../workbench/documents";

export const EMPTY_VARIABLE: Variable = { key: "", value: "", enabled: true, secret: false };
export const CLEAR_TEXT_REFUSED = "Enter a new value to store this variable in the clear.";

export type ValueCell = "secret-field" | "masked" | "plain";

/** The row carries the edit state of a stored secret and is edited through the secret field. */
export function hasEditState(row: Variable): boolean {
  return (row.secret && row.secretOriginal !== undefined) || row.hasValue === true || row.secretEdit !== undefined;
}

export function valueCell(row: Variable, revealed: boolean, existing: boolean): ValueCell {
  if (hasEditState(row)) return "secret-field";
  if (row.secret && !revealed && existing && row.value !== null) return "masked";
  return "plain";
}

/** Typing into a plain value input. */
export function withTypedValue(row: Variable, text: string): Variable {
  if (!row.secret) return { ...row, value: text };
  return { ...row, value: text, secretEdit: text === "" ? "keep" : "set" };
}

export type SecretToggle = { ok: true; row: Variable } | { ok: false; message: string };

export function toggleSecret(row: Variable, secret: boolean): SecretToggle {
  if (!secret && row.secret && row.hasValue === true && row.value === null && row.secretEdit !== "set") {
    return { ok: false, message: CLEAR_TEXT_REFUSED };
  }
  const secretEdit = !secret ? "set" : row.value ? "set" : "keep";
  return { ok: true, row: { ...row, secret, secretEdit, secretOriginal: row.secretOriginal ?? null } };
}

export function revealKey(prefix: string, index: number): string {
  return `${prefix}:${index}`;
}

/** The list after an edit of the row at `index`; the index past the end is the empty row. */
export function withRow(rows: readonly Variable[], index: number, row: Variable): Variable[] {
  if (index >= rows.length) return [...rows, row];
  return rows.map((current, at) => (at === index ? row : current));
}
