// What scripts set and unset, written into a scope's variables. A key that is
// secret in its scope stays secret: the new value is sealed like one the user
// typed.
import type { Variable } from "../model/documents";
import type { JobVariable, VariableChange } from "../model/scriptJob";

/** The variables a script sees of a scope: the first enabled row of each key; a value not held reads as empty. */
export function jobVariablesOf(variables: readonly Variable[]): JobVariable[] {
  const seen = new Set<string>();
  const out: JobVariable[] = [];
  for (const variable of variables) {
    if (!variable.enabled || seen.has(variable.key)) continue;
    seen.add(variable.key);
    out.push(
      variable.secret
        ? { key: variable.key, value: variable.value ?? "", secret: true }
        : { key: variable.key, value: variable.value ?? "" },
    );
  }
  return out;
}

function withValue(row: Variable, value: string): Variable {
  if (!row.secret) return { ...row, value };
  return { ...row, value, hasValue: value !== "", secretEdit: "set" };
}

/**
 * One change: a set replaces the value of the key's first enabled row, or
 * adds an enabled row (secret when a disabled namesake is); an unset removes
 * every enabled row of the key, so no later one shows through.
 */
function applyChange(variables: readonly Variable[], change: VariableChange): Variable[] {
  const { key, value } = change;
  if (value === null) {
    const kept = variables.filter((row) => !(row.enabled && row.key === key));
    return kept.length === variables.length ? [...variables] : kept;
  }
  const at = variables.findIndex((row) => row.enabled && row.key === key);
  const row = variables[at];
  if (row) {
    if (row.value === value) return [...variables];
    const next = [...variables];
    next[at] = withValue(row, value);
    return next;
  }
  const secret = change.secret === true || variables.some((other) => other.key === key && other.secret);
  const added: Variable = { key, value: "", enabled: true, secret };
  return [...variables, withValue(added, value)];
}

/** The variables after the changes, in order; the same list when nothing changed. */
export function applyVariableChanges(variables: Variable[], changes: readonly VariableChange[]): Variable[] {
  if (changes.length === 0) return variables;
  const next = changes.reduce(applyChange, variables);
  const same = next.length === variables.length && next.every((row, index) => row === variables[index]);
  return same ? variables : next;
}
