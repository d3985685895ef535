// The edit state of secret values and the rules of the secret input and of
// secret variable rows. Views draw what these functions decide.
import type { SecretEdit, Variable } from "../model/documents";

const REFERENCE_ONLY = /^\{\{\s*[A-Za-z_][A-Za-z0-9_.-]{0,127}\s*\}\}$/;

export const SAVED_MASK = "•••• saved";
export const VALUE_MASK = "••••";
export const SECRET_PLACEHOLDER = "{{secret}}";
export const SECRET_TOOLTIP = "Secret values are hidden from the screen and encrypted on this computer.";
export const SECRET_NOTE =
  "Use a {{variable}} instead of pasting a token. Secret variables are encrypted on this computer.";
export const CLEAR_REFUSED = "Enter a new value to store this variable in the clear.";

/** A text that is exactly one reference is no secret in itself: it is shown and stored in plain. */
export function isVariableReference(text: string): boolean {
  return REFERENCE_ONLY.test(text.trim());
}

export interface SecretChange {
  value: string | null;
  secretEdit: SecretEdit;
  /** Set only when the change records the value to come back to. */
  secretOriginal?: string | null;
}

/** What the record holds when the user starts typing: the held value and whether one is stored. */
export interface HeldSecret {
  value: string | null | undefined;
  hasValue: boolean;
}

/**
 * A stored value that the user starts to overwrite, with no earlier value
 * recorded, becomes the earlier value: emptying the field then gives it back
 * instead of leaving a field that says "saved" while nothing is held. A value
 * the interface does not hold (null) has nothing to record.
 */
function recordedEarlier(earlier: string | null | undefined, held: HeldSecret | undefined): string | undefined {
  if (earlier !== null && earlier !== undefined) return undefined;
  if (!held?.hasValue || held.value === null || held.value === undefined) return undefined;
  return held.value;
}

export function secretEditFromInput(
  earlier: string | null | undefined,
  typed: string,
  held?: HeldSecret,
): SecretChange {
  const recorded = recordedEarlier(earlier, held);
  const before = earlier ?? recorded ?? null;
  const change: SecretChange =
    typed === "" || (before !== null && typed === before)
      ? { value: before, secretEdit: "keep" }
      : { value: typed, secretEdit: "set" };
  if (recorded !== undefined) change.secretOriginal = recorded;
  return change;
}

/**
 * Clear empties the held value. When no earlier value is recorded, the value
 * held now becomes the earlier one, so that Undo can bring it back instead of
 * leaving a secret that is marked as stored but no longer held.
 */
export function clearSecret(held: string | null, earlier: string | null | undefined): SecretChange {
  const change: SecretChange = { value: "", secretEdit: "clear" };
  if ((earlier === null || earlier === undefined) && held !== null && held !== "") change.secretOriginal = held;
  return change;
}

/** Undo of Clear; with nothing recorded the field stays empty rather than claiming a stored value. */
export function undoClear(earlier: string | null | undefined): SecretChange {
  return { value: earlier ?? "", secretEdit: "keep" };
}

/**
 * The saved mask: a value is said to be stored while none is held or being
 * edited. The local workspace holds every value, so there an edit must never
 * leave a record in this state.
 */
export function showsSavedMask(secret: {
  value?: string | null;
  hasValue?: boolean;
  secretEdit?: SecretEdit;
  secretOriginal?: string | null;
}): boolean {
  return (
    secret.hasValue === true &&
    secret.secretEdit !== "set" &&
    secret.secretEdit !== "clear" &&
    (secret.secretOriginal === null || secret.secretOriginal === undefined) &&
    (secret.value === null || secret.value === undefined)
  );
}

/** What the secret input shows for its record and local state. */
export interface SecretFieldInput {
  value: string | null | undefined;
  hasValue: boolean;
  secretEdit: SecretEdit | undefined;
  secretOriginal: string | null | undefined;
  replacing: boolean;
  revealed: boolean;
}

export interface SecretFieldView {
  savedMask: boolean;
  shownText: string;
  reference: boolean;
  inputType: "text" | "password";
  showReveal: boolean;
  showClear: boolean;
  showUndo: boolean;
}

export function secretFieldView(input: SecretFieldInput): SecretFieldView {
  const savedMask = showsSavedMask(input) && !input.replacing;
  const shownText = input.secretEdit === "clear" ? "" : (input.value ?? "");
  const reference = isVariableReference(shownText);
  return {
    savedMask,
    shownText,
    reference,
    inputType: input.revealed || reference ? "text" : "password",
    showReveal: !savedMask && !reference,
    showClear: input.hasValue && input.secretEdit !== "clear",
    showUndo: input.secretEdit === "clear",
  };
}

/** The key of a variable row for the single revealed row: owner id, ":", index. */
export function revealKey(ownerId: string, index: number): string {
  return `${ownerId}:${index}`;
}

export function hasSecretEditState(row: Variable): boolean {
  return (row.secret && "secretOriginal" in row) || row.hasValue === true || row.secretEdit !== undefined;
}

export type VariableValueCell =
  | { kind: "secret-field"; label: string; placeholder: string }
  | { kind: "masked"; text: string }
  | { kind: "input"; placeholder: string };

export function variableValueCell(
  row: Variable,
  key: string,
  revealed: string | null,
  existing: boolean,
): VariableValueCell {
  if (hasSecretEditState(row)) {
    return { kind: "secret-field", label: row.key === "" ? "Value" : row.key, placeholder: SECRET_PLACEHOLDER };
  }
  if (row.secret && key !== revealed && existing && row.value !== null) return { kind: "masked", text: VALUE_MASK };
  return { kind: "input", placeholder: row.secret ? SECRET_PLACEHOLDER : "" };
}

/** A secret row without edit state offers a reveal toggle; the answer is the key to reveal next. */
export function revealToggle(
  row: Variable,
  key: string,
  revealed: string | null,
): { label: string; next: string | null } | null {
  if (!row.secret || hasSecretEditState(row)) return null;
  return key === revealed ? { label: "Hide secret", next: null } : { label: "Reveal secret", next: key };
}

/** Typing into a plain value cell. */
export function typedIntoVariable(row: Variable, text: string): Variable {
  return row.secret ? { ...row, value: text, secretEdit: text === "" ? "keep" : "set" } : { ...row, value: text };
}

export type SecretMarkResult = { ok: true; row: Variable } | { ok: false; message: string };

export function toggleSecretMark(row: Variable, secret: boolean): SecretMarkResult {
  if (!secret && row.secret && row.hasValue === true && row.value === null && row.secretEdit !== "set") {
    return { ok: false, message: CLEAR_REFUSED };
  }
  const heldSomething = row.value !== null && row.value !== "";
  return {
    ok: true,
    row: {
      ...row,
      secret,
      secretEdit: !secret || heldSomething ? "set" : "keep",
      secretOriginal: row.secretOriginal ?? null,
    },
  };
}

/** Removing the secret mark from the revealed row also ends its reveal. */
export function revealedAfterMark(revealed: string | null, key: string, secret: boolean): string | null {
  return !secret && revealed === key ? null : revealed;
}

export function secretCheckboxLabel(row: Variable): string {
  return row.key === "" ? "Secret" : `Secret ${row.key}`;
}
