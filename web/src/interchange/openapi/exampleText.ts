// Values of a resolved description as text. Resolving references can turn a
// document into a graph with cycles, which the general JSON writers would
// follow for ever; here a cycle (or nesting too deep to write) gives "".

export function exampleText(value: unknown, indent?: number): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  try {
    return JSON.stringify(value, null, indent) ?? "";
  } catch {
    return "";
  }
}

/** A description or a name: only a string counts. */
export function stringOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}
